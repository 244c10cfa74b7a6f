// Reading a whole store back through the client, for tests that build stores with
// vek::appendMessages (or journal files) and check what a reader gets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/vek/journal_store.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek.h"
#include "platform/vek/vek_handle.h"

namespace qztest {

// Every field of a message, repeated keys included, in the message's order.
inline vek::Message fieldsOf(vek_object* message) {
  vek::Message fields;
  for (std::uint32_t n = 0; const char* key = vek_key(message, n); ++n) {
    fields.emplace_back(key, vek_value(message, n));
  }
  return fields;
}

// Every message matching `queries` (NULL: all) of an open store, newest first, searched in
// batches of `batch`.
inline std::vector<vek::Message> messagesOf(vek_object* store, vek_object* queries = nullptr,
                                            std::uint64_t batch = 500) {
  std::vector<vek::Message> messages;
  std::uint64_t resume = VEK_START_NEWEST;
  while (vek::Handle response{vek_match(store, queries, &resume, resume, batch, 0, -1)}) {
    while (vek_object* message = vek_next(response.get())) messages.push_back(fieldsOf(message));
  }
  return messages;
}

// Every message matching `queries` (NULL: all) of the store in `directory`, newest first,
// searched in batches of `batch`.
inline std::vector<vek::Message> storeMessages(const std::string& directory,
                                               vek_object* queries = nullptr,
                                               std::uint64_t batch = 500) {
  vek::Handle store(vek_open_path(directory.c_str(), 0));
  if (!store) return {};
  return messagesOf(store.get(), queries, batch);
}

// The journal files in `directory` opened as a store; a store that cannot be opened fails the
// test, with the reason.
inline vek::Handle openJournalFiles(const std::string& directory) {
  qz::Result<vek::Handle> store = vek::openJournalDirectory(directory);
  if (!store) {
    ADD_FAILURE() << store.error();
    return vek::Handle();
  }
  return std::move(*store);
}

// The messages in the order they were appended: the reverse of what a backward search gives.
inline std::vector<vek::Message> oldestFirst(std::vector<vek::Message> messages) {
  return {messages.rbegin(), messages.rend()};
}

}  // namespace qztest
