// What narrows the system log items' searches (a time window, a boot, a level) and what an
// item tells of itself beside its text: the span of its messages, how many it keeps and how
// many more matched, and the level of each line. With nothing set, a search is as it always was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text/date.h"
#include "platform/vek/vek.h"
#include "platform/vek/vek_handle.h"

namespace logs {

struct StoreNarrowing {
  std::optional<std::int64_t> since;  // seconds since 1970, both ends included
  std::optional<std::int64_t> until;
  std::optional<int> priority;        // this level or more urgent (a lower number)
  std::optional<std::string> bootId;  // 32 lowercase hex digits

  bool empty() const { return !since && !until && !priority && !bootId; }
  friend bool operator==(const StoreNarrowing&, const StoreNarrowing&) = default;
};

// Adds the narrowing's terms to a query: "Time" at least since and at most until, "Level" at
// most the priority, "_BOOT_ID" equal to the boot. 0, or -1 when a term could not be set.
int addNarrowingTerms(vek_object* query, const StoreNarrowing& narrowing);

// A query list of one query holding only the narrowing's terms; NULL (every message, as the
// item always searched) when the narrowing is empty. `made` is false when the list could not
// be made: the caller then searches nothing rather than more than was asked.
vek::Handle narrowingQueryList(const StoreNarrowing& narrowing, bool& made);

// What a store item holds, beside its text.
struct StoreItemFacts {
  std::optional<qz::Date> oldest;  // of the messages kept that have a "Time"
  std::optional<qz::Date> newest;
  std::uint64_t kept = 0;   // messages in the text
  std::uint64_t more = 0;   // matching messages older than those kept, counted
  bool moreCounted = true;  // false: there are more than `more`, left uncounted
  // The level of each line of the text, in runs from its first line: (level, lines), the
  // level 0 to 7 or -1 for a line without one (the truncation marker, a message without a
  // whole-number "Level").
  std::vector<std::pair<int, std::uint64_t>> levelRuns;
};

// Adds `lines` lines of `level` after `runs`: the last run grows when it is of that level.
void addLevelRun(std::vector<std::pair<int, std::uint64_t>>& runs, int level, std::uint64_t lines);

}  // namespace logs
