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
                                                  std::uint64_t count, const DataFileState& file) {
  file_ = file;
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

std::vector<vek::Message> AppendedMessages::next(vek_object* store, vek_object* queries,
                                                 const DataFileState& file) {
  restarted_ = false;
  return identity_ == AnchorIdentity::kPosition ? newerByPosition(store, queries, file)
                                                : newerByContent(store, queries);
}

bool AppendedMessages::holdsAnchor(vek_object* store, vek_object* queries, std::uint64_t start,
                                   std::uint64_t count, const vek::Message& candidate) const {
  if (candidate != anchor_) return false;
  const std::optional<Batch> part = search(store, queries, start, count);
  return part && part->messages.size() == count && part->resume == anchorPosition_;
}

std::vector<vek::Message> AppendedMessages::newerByPosition(vek_object* store, vek_object* queries,
                                                            const DataFileState& file) {
  const auto startAnew = [&] {
    // Positions of another file say nothing of this one: all of it is new.
    const bool printed = anchored_;
    anchored_ = false;
    std::vector<vek::Message> all = first(store, queries, 0, file);
    restarted_ = printed;
    return all;
  };
  if (anchored_ && (file.exists != file_.exists || file.device != file_.device ||
                    file.inode != file_.inode || file.size < file_.size)) {
    return startAnew();
  }
  file_ = file;
  std::vector<vek::Message> found;  // newest first
  std::uint64_t start = VEK_START_NEWEST;
  std::uint64_t firstPosition = 0;  // where the newest found begins
  for (std::uint64_t count = 1;; count = std::min(count * 2, kLargestBatch)) {
    std::optional<Batch> batch = search(store, queries, start, count);
    // No further message: everything found was newer (an empty response, from a search out
    // of time, cannot come from a search without a time limit), so the anchor is gone.
    if (!batch || batch->messages.empty()) {
      if (anchored_) return startAnew();
      break;
    }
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
    // The first message at or below the anchor's position must be the anchor, beginning
    // there; else the file was rewritten in place. When that is the batch's last message the
    // batch itself says so: searching again would not do for the first batch, whose start,
    // the newest end, moves on as writers append meanwhile.
    const bool anchorHeld =
        low == batch->messages.size()
            ? batch->messages[low - 1] == anchor_ && batch->resume == anchorPosition_
            : holdsAnchor(store, queries, start, low, batch->messages[low - 1]);
    if (!anchorHeld) return startAnew();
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
