// The newer messages of a store, found by searching back from its newest end to the anchor.
// Searches start with one message and double, so a look at an unchanged store costs one
// search of one message.
#include "tools/appended_messages.h"

#include <algorithm>

#include "platform/vek/vek_handle.h"

namespace vektools {
namespace {

constexpr std::uint64_t kLargestBatch = 1024;

vek::Message fieldsOf(vek_object* message) {
  vek::Message fields;
  for (std::uint32_t n = 0; const char* key = vek_key(message, n); ++n) {
    fields.emplace_back(key, vek_value(message, n));
  }
  return fields;
}

std::vector<vek::Message> oldestFirst(std::vector<vek::Message> newestFirst) {
  std::reverse(newestFirst.begin(), newestFirst.end());
  return newestFirst;
}

}  // namespace

std::optional<AppendedMessages::Batch> AppendedMessages::search(vek_object* store,
                                                                vek_object* queries,
                                                                std::uint64_t start,
                                                                std::uint64_t count) {
  Batch batch;
  vek::Handle response(vek_match(store, queries, &batch.resume, start, count, 0, -1));
  if (!response) return std::nullopt;
  while (vek_object* message = vek_next(response.get()))
    batch.messages.push_back(fieldsOf(message));
  return batch;
}

void AppendedMessages::setAnchor(const std::vector<vek::Message>& newestFirst,
                                 std::uint64_t position) {
  if (newestFirst.empty()) return;
  anchored_ = true;
  anchor_ = newestFirst.front();
  anchorPosition_ = position;
}

std::vector<vek::Message> AppendedMessages::first(vek_object* store, vek_object* queries,
                                                  std::uint64_t count) {
  // The newest alone first: where it begins is the anchor's position.
  std::optional<Batch> newest = search(store, queries, VEK_START_NEWEST, 1);
  if (!newest || newest->messages.empty()) return {};
  std::vector<vek::Message> found = newest->messages;
  setAnchor(found, newest->resume);
  std::uint64_t resume = newest->resume;
  while (count == 0 || found.size() < count) {
    const std::uint64_t wanted =
        count == 0 ? kLargestBatch : std::min<std::uint64_t>(kLargestBatch, count - found.size());
    std::optional<Batch> batch = search(store, queries, resume, wanted);
    if (!batch) break;
    for (vek::Message& message : batch->messages) found.push_back(std::move(message));
    resume = batch->resume;
  }
  return oldestFirst(std::move(found));
}

std::vector<vek::Message> AppendedMessages::next(vek_object* store, vek_object* queries) {
  return identity_ == AnchorIdentity::kPosition ? newerByPosition(store, queries)
                                                : newerByContent(store, queries);
}

std::vector<vek::Message> AppendedMessages::newerByPosition(vek_object* store,
                                                            vek_object* queries) {
  std::vector<vek::Message> found;  // newest first
  std::uint64_t start = VEK_START_NEWEST;
  std::uint64_t firstPosition = 0;  // where the newest found begins
  for (std::uint64_t count = 1;; count = std::min(count * 2, kLargestBatch)) {
    std::optional<Batch> batch = search(store, queries, start, count);
    // No further message: everything found was newer (an empty response, from a search out
    // of time, cannot come from a search without a time limit).
    if (!batch || batch->messages.empty()) break;
    // The first search is of one message from the newest end: its resume is where the
    // newest record begins.
    if (start == VEK_START_NEWEST) firstPosition = batch->resume;
    if (!anchored_ || batch->resume > anchorPosition_) {
      for (vek::Message& message : batch->messages) found.push_back(std::move(message));
      start = batch->resume;
      continue;
    }
    // The batch reaches the anchor: the messages before the first one that begins at or
    // below it are new. The smallest such count is found by searching again with fewer.
    std::uint64_t low = 1, high = batch->messages.size();
    while (low < high) {
      const std::uint64_t middle = low + (high - low) / 2;
      const std::optional<Batch> part = search(store, queries, start, middle);
      if (part && !part->messages.empty() && part->resume > anchorPosition_) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    for (std::uint64_t i = 0; i + 1 < low; ++i) found.push_back(std::move(batch->messages[i]));
    break;
  }
  setAnchor(found, firstPosition);
  return oldestFirst(std::move(found));
}

std::vector<vek::Message> AppendedMessages::newerByContent(vek_object* store, vek_object* queries) {
  std::vector<vek::Message> found;  // newest first
  std::uint64_t start = VEK_START_NEWEST;
  bool reached = false;
  for (std::uint64_t count = 1; !reached; count = std::min(count * 2, kLargestBatch)) {
    std::optional<Batch> batch = search(store, queries, start, count);
    if (!batch) break;
    for (vek::Message& message : batch->messages) {
      if (anchored_ && message == anchor_) {
        reached = true;
        break;
      }
      found.push_back(std::move(message));
    }
    start = batch->resume;
  }
  setAnchor(found, 0);
  return oldestFirst(std::move(found));
}

}  // namespace vektools
