// The order of journal entries across files, as the journal itself reads them: by sequence
// number where two files count from one sequence, by monotonic time within one boot, else by
// wall-clock time, then by the entry's content hash. One rule, used by the walk's merge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vek::journal {

// What places one entry in the journal's order. The ids are 32 lowercase hex digits; an
// empty id matches no other.
struct EntryOrder {
  std::string seqnumId;
  std::uint64_t seqnum = 0;
  std::string bootId;
  std::uint64_t monotonic = 0;
  std::uint64_t realtime = 0;
  std::uint64_t xorHash = 0;
};

// Negative when `a` comes before (is older than) `b`, positive when after, 0 when the rule
// cannot tell them apart; the walk then goes by its list of files.
int compareEntries(const EntryOrder& a, const EntryOrder& b);

// The part of that rule that needs no sequence number or hash: by monotonic time within one
// boot, else by wall-clock time; 0 where those tie.
int compareClocks(const EntryOrder& a, const EntryOrder& b);

// Whether a file whose last entry is `tail` may hold an entry that comes after `entry`.
// The file's header names the last entry's sequence but not its boot, so where the
// sequences differ either clock may decide: the answer is yes where either would.
bool mayHoldLater(const EntryOrder& tail, const EntryOrder& entry);

// The order of the entry a cursor of the journal library names
// ("s=ID;i=SEQNUM;b=BOOT;m=MONO;t=REAL;x=HASH", numbers in hex), or none when it is
// not of that form.
std::optional<EntryOrder> entryOrderOfCursor(std::string_view cursor);

// The same into `order`, whose texts keep their room (a walk reads one cursor an entry);
// false, with `order` in no particular state, where the cursor is not of that form.
bool readEntryOrderOfCursor(std::string_view cursor, EntryOrder& order);

}  // namespace vek::journal
