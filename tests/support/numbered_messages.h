// For tests whose messages carry their number in a field "N": numbered messages to store,
// the numbers a search found, the numbers it should find, and the query list of one query
// made of terms.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vek/store_writer.h"
#include "platform/vek/vek.h"
#include "platform/vek/vek_handle.h"

namespace qztest {

// Message n: "message n" and its number, nothing else.
inline vek::Message numbered(int n) {
  return {{"Message", "message " + std::to_string(n)}, {"N", std::to_string(n)}};
}

// Messages 0 to count - 1, in that order.
inline std::vector<vek::Message> numberedMessages(int count) {
  std::vector<vek::Message> messages;
  for (int n = 0; n < count; ++n) messages.push_back(numbered(n));
  return messages;
}

// The value of each message's "N", in the messages' order.
inline std::vector<int> numbersOf(const std::vector<vek::Message>& messages) {
  std::vector<int> numbers;
  for (const vek::Message& message : messages) {
    for (const auto& [key, value] : message) {
      if (key == "N") numbers.push_back(std::stoi(value));
    }
  }
  return numbers;
}

// The numbers from `last` down to `first` that `keep` keeps.
template <typename Keep>
std::vector<int> keptNumbers(int last, int first, Keep keep) {
  std::vector<int> numbers;
  for (int n = last; n >= first; --n) {
    if (keep(n)) numbers.push_back(n);
  }
  return numbers;
}

// One term of a query: KEY OPERATION VALUE (VEK_OP_EQUAL, VEK_OP_AT_MOST, ...).
struct QueryTerm {
  const char* key;
  std::uint32_t operation;
  std::string value;
};

// A query list of one query that asks for every term; a term the client refuses fails the
// test.
inline vek::Handle queryOf(const std::vector<QueryTerm>& terms) {
  vek::Handle list(vek_new(VEK_KIND_QUERY_LIST));
  vek::Handle query(vek_new(VEK_KIND_QUERY));
  for (const QueryTerm& term : terms) {
    EXPECT_EQ(vek_set_query(query.get(), term.key, term.value.c_str(), term.operation), 0);
  }
  vek_append(list.get(), query.get());
  return list;
}

}  // namespace qztest
