// Following a store as it grows, through the backward searches of the client operations
// alone: each look hands out the messages appended since the last one, oldest first, each
// exactly once. The newest message handed out is the anchor the next look stops at.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/vek/store_writer.h"
#include "platform/vek/vek.h"

namespace vektools {

// How the anchor is known again in a later search.
enum class AnchorIdentity {
  // By position: where its record begins, a byte offset that only grows with newer records
  // (a native store, in any store object of its directory).
  kPosition,
  // By content: the message equal in every field (the journal, whose positions belong to
  // one store object; every entry carries its time to the microsecond).
  kContent,
};

// A native store's data file as a look finds it, taken before the store is searched: which
// file it is and how long. No file: an empty store.
struct DataFileState {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
};

class AppendedMessages {
 public:
  explicit AppendedMessages(AnchorIdentity identity) : identity_(identity) {}

  // The newest `count` messages matching `queries` (0: all), oldest first. `file` is the
  // native store's data file (kPosition only).
  std::vector<vek::Message> first(vek_object* store, vek_object* queries, std::uint64_t count,
                                  const DataFileState& file = {});
  // The matching messages newer than the anchor, oldest first; the store object may be a new
  // one of the same store. By position, the anchor's place counts only in the file it was
  // found in, while that file is not shorter and still holds the anchor there; else the data
  // file is another one (rotated, replaced, cut back or rewritten), and every message of it
  // is new: all of them, oldest first, and restarted() says so.
  std::vector<vek::Message> next(vek_object* store, vek_object* queries,
                                 const DataFileState& file = {});
  // Whether the last look started the data file anew from its beginning after messages had
  // been handed out: messages written to the file that went before may have been missed.
  bool restarted() const { return restarted_; }

 private:
  struct Batch {
    std::vector<vek::Message> messages;  // newest first
    std::uint64_t resume = 0;
  };
  // Up to `count` messages from `start`; nothing when none is left.
  static std::optional<Batch> search(vek_object* store, vek_object* queries, std::uint64_t start,
                                     std::uint64_t count);
  std::vector<vek::Message> newerByPosition(vek_object* store, vek_object* queries,
                                            const DataFileState& file);
  // Whether the message that begins at or below the anchor's position, the `count`-th of a
  // search from `start`, is the anchor itself, where the anchor was.
  bool holdsAnchor(vek_object* store, vek_object* queries, std::uint64_t start, std::uint64_t count,
                   const vek::Message& candidate) const;
  std::vector<vek::Message> newerByContent(vek_object* store, vek_object* queries);
  // Makes the newest of `newestFirst` the anchor, found at `position`.
  void setAnchor(const std::vector<vek::Message>& newestFirst, std::uint64_t position);

  AnchorIdentity identity_;
  bool anchored_ = false;
  std::uint64_t anchorPosition_ = 0;
  vek::Message anchor_;
  DataFileState file_;  // the data file the anchor's position belongs to
  bool restarted_ = false;
};

}  // namespace vektools
