// One journal file under the journal library, walked from its newest entry to its oldest.
// The file is handed to the library only when the walk needs it, and given back as soon as
// its last entry is passed, so a walk holds open only the files whose entries overlap.
#pragma once

#include <systemd/sd-journal.h>

#include <cstdint>
#include <string>

#include "platform/vek/journal_entry_order.h"
#include "platform/vek/journal_mapping.h"
#include "platform/vek/journal_store_files.h"
#include "platform/vek/journal_store_pages.h"

namespace vek::journal {

class FileWalk {
 public:
  enum class State {
    kUnopened,  // not in the library's hands; the newest entry is at most the header's tail
    kAtEntry,   // on the next entry to examine
    kDone,      // every entry passed
  };

  explicit FileWalk(FileSummary summary) : summary_(std::move(summary)) {}
  FileWalk(const FileWalk&) = delete;
  FileWalk& operator=(const FileWalk&) = delete;
  ~FileWalk() { close(); }

  State state() const { return state_; }
  const std::string& path() const { return summary_.path; }
  // The realtime timestamp of the next entry to examine, or for an unopened file the most
  // its newest entry can have.
  std::uint64_t newest() const {
    return state_ == State::kAtEntry ? realtime_ : summary_.tailRealtime;
  }
  // Where the next entry to examine stands in the journal's order (kAtEntry); for an
  // unopened file, what its header tells of its last entry. The clocks and the boot are read
  // cheaply for each entry; the sequence number and the content hash, which take the
  // entry's cursor, only with `full` (once per entry).
  const EntryOrder& order(bool full = false) const;
  // The id of the sequence the file counts in, from its header.
  const std::string& seqnumId() const { return summary_.seqnumId; }
  journal::FileIdentity identity() const { return {summary_.device, summary_.inode}; }
  // The library's handle, on the current entry while kAtEntry; NULL while not opened.
  sd_journal* journal() const { return journal_; }

  // Each of these returns 0 or a negative errno; on an error the state is left as it was
  // where it can be, and the walk cannot rely on it.
  // Opens the file, narrowed by `filter`, and steps to its newest entry that the filter lets
  // through and whose timestamp is at most `latest` (microseconds), found by the file's
  // time index where that is older than the file's newest entry.
  int startAtNewest(const Filter& filter, std::uint64_t latest = UINT64_MAX);
  // Goes (back) to the entry named by `cursor`, or where it no longer passes the filter, to
  // the nearest older one that does.
  int resumeAt(const std::string& cursor, const Filter& filter);
  // Steps to the next older entry.
  int stepOlder();
  // Gives the file back to the library and forgets where the walk was.
  void reset() {
    close();
    state_ = State::kUnopened;
  }
  void markDone() {
    close();
    state_ = State::kDone;
  }
  // The cursor of the current entry; the empty text when the library gives none.
  std::string cursor() const;

 private:
  int ensureOpen(const Filter& filter);
  int applyFilter(const Filter& filter);
  // Takes the result of a step: on an entry, its timestamp; past the last, done.
  int settle(int step);
  void close();

  FileSummary summary_;
  sd_journal* journal_ = nullptr;
  Filter applied_;
  State state_ = State::kUnopened;
  std::uint64_t realtime_ = 0;
  mutable EntryOrder order_;
  mutable bool clocksKnown_ = false;
  mutable bool fullKnown_ = false;
  mutable EntryOrder tailOrder_;  // of the header's last entry, for a file not on an entry
  mutable bool tailOrderKnown_ = false;
};

}  // namespace vek::journal
