// The steps of one journal file's walk, each through the journal library.
#include "platform/vek/journal_store_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vek::journal {

const EntryOrder& FileWalk::order(bool full) const {
  if (state_ != State::kAtEntry) {
    // The header's tail, made once: the walk asks every unopened file at every step.
    if (!tailOrderKnown_) {
      tailOrder_ = {summary_.seqnumId,      summary_.tailSeqnum,   "",
                    summary_.tailMonotonic, summary_.tailRealtime, 0};
      tailOrderKnown_ = true;
    }
    clocksKnown_ = fullKnown_ = false;
    return tailOrder_;
  }
  if (full && !fullKnown_) {
    // The cursor names all the entry's places in one call, read into the order kept from
    // the entry before; where the library gives none the clocks alone place the entry.
    char* text = nullptr;
    const bool read = sd_journal_get_cursor(journal_, &text) >= 0 && text != nullptr &&
                      readEntryOrderOfCursor(text, order_);
    std::free(text);
    fullKnown_ = true;
    if (read) {
      order_.realtime = realtime_;
      clocksKnown_ = true;
      return order_;
    }
    clocksKnown_ = false;
  }
  if (!clocksKnown_) {
    order_.seqnumId = summary_.seqnumId;
    order_.seqnum = 0;
    order_.realtime = realtime_;
    order_.xorHash = 0;
    std::uint64_t monotonic = 0;
    sd_id128_t boot{};
    if (sd_journal_get_monotonic_usec(journal_, &monotonic, &boot) >= 0) {
      char id[SD_ID128_STRING_MAX];
      order_.bootId.assign(sd_id128_to_string(boot, id), SD_ID128_STRING_MAX - 1);
      order_.monotonic = monotonic;
    } else {
      order_.bootId.clear();
      order_.monotonic = 0;
    }
    clocksKnown_ = true;
  }
  return order_;
}

void FileWalk::close() {
  if (journal_ != nullptr) sd_journal_close(journal_);
  journal_ = nullptr;
  applied_ = Filter{};
}

int FileWalk::applyFilter(const Filter& filter) {
  if (filter == applied_) return 0;
  sd_journal_flush_matches(journal_);
  applied_ = Filter{};
  if (filter.kind != Filter::Kind::kMatches) return 0;
  bool first = true;
  for (const std::vector<std::string>& conjunction : filter.conjunctions) {
    // Where the library refuses a match nothing narrows the file; the queries' own check
    // still decides.
    if (!first && sd_journal_add_disjunction(journal_) < 0) {
      sd_journal_flush_matches(journal_);
      return 0;
    }
    first = false;
    for (const std::string& match : conjunction) {
      if (sd_journal_add_match(journal_, match.data(), match.size()) < 0) {
        sd_journal_flush_matches(journal_);
        return 0;
      }
    }
  }
  applied_ = filter;
  return 0;
}

int FileWalk::ensureOpen(const Filter& filter) {
  if (journal_ == nullptr) {
    if (summary_.error != 0) return -summary_.error;
    // A file still open from the read of its header is handed over as a copy of that
    // descriptor (no second open of its path), which the library owns once it has taken the
    // file; the listing keeps its own for the next walk.
    int r = 0;
    if (summary_.descriptor) {
      int fds[] = {fcntl(summary_.descriptor->get(), F_DUPFD_CLOEXEC, 0)};
      r = fds[0] < 0 ? -errno : sd_journal_open_files_fd(&journal_, fds, 1, 0);
      if (r < 0 && fds[0] >= 0) ::close(fds[0]);
    } else {
      const char* paths[] = {summary_.path.c_str(), nullptr};
      r = sd_journal_open_files(&journal_, paths, 0);
    }
    if (r < 0) {
      journal_ = nullptr;
      return r;
    }
    countJournalFileOpen();
    // Values come back whole, however long.
    sd_journal_set_data_threshold(journal_, 0);
  }
  return applyFilter(filter);
}

int FileWalk::settle(int step) {
  if (step < 0) return step;
  if (step == 0) {
    // The library gives up a file it cannot read on (a damaged object, a mapping that
    // fails) without a word and reports the end instead; a file it still holds has a size.
    std::uint64_t bytes = 0;
    if (sd_journal_get_usage(journal_, &bytes) >= 0 && bytes == 0) return -EBADMSG;
    markDone();
    return 0;
  }
  // An entry without a readable timestamp sorts as the oldest possible.
  std::uint64_t usec = 0;
  realtime_ = sd_journal_get_realtime_usec(journal_, &usec) >= 0 ? usec : 0;
  state_ = State::kAtEntry;
  clocksKnown_ = fullKnown_ = false;
  return 0;
}

int FileWalk::startAtNewest(const Filter& filter, std::uint64_t latest) {
  // Where the file is damaged the library puts its newest end before the damage without a
  // word: the file's newest entry, unfiltered, must be the one its header names (or newer,
  // where the file grew since).
  if (const int r = ensureOpen(Filter{}); r < 0) return r;
  if (const int r = sd_journal_seek_tail(journal_); r < 0) return r;
  if (const int r = settle(sd_journal_previous(journal_)); r < 0) return r;
  if (state_ != State::kAtEntry || realtime_ < summary_.tailRealtime) return -EBADMSG;
  if (const int r = ensureOpen(filter); r < 0) return r;
  if (latest >= realtime_) {
    if (const int r = sd_journal_seek_tail(journal_); r < 0) return r;
    return settle(sd_journal_previous(journal_));
  }
  // Seeks to the first entry after `latest` and steps back from it; the library may land on
  // an entry at the sought time itself, which the steps after pass.
  if (const int r = sd_journal_seek_realtime_usec(journal_, latest + 1); r < 0) return r;
  if (const int r = settle(sd_journal_previous(journal_)); r < 0) return r;
  while (state_ == State::kAtEntry && realtime_ > latest) {
    if (const int r = stepOlder(); r < 0) return r;
  }
  return 0;
}

int FileWalk::resumeAt(const std::string& cursor, const Filter& filter) {
  if (const int r = ensureOpen(filter); r < 0) return r;
  if (const int r = sd_journal_seek_cursor(journal_, cursor.c_str()); r < 0) return r;
  // After a seek to a cursor the first step back lands on the cursor's own entry when it
  // passes the filter, else on the nearest older one that does.
  return settle(sd_journal_previous(journal_));
}

int FileWalk::stepOlder() { return settle(sd_journal_previous(journal_)); }

std::string FileWalk::cursor() const {
  char* text = nullptr;
  if (sd_journal_get_cursor(journal_, &text) < 0 || text == nullptr) return "";
  std::string cursor(text);
  std::free(text);
  return cursor;
}

}  // namespace vek::journal
