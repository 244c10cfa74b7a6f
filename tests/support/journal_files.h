// Journal files for tests and benchmarks: entries written in the journal export format and
// converted by systemd-journal-remote into a real journal file, which the journal library
// then reads like any other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qztest {

struct JournalEntry {
  std::uint64_t realtimeMicroseconds = 0;
  std::vector<std::pair<std::string, std::string>> fields;  // NAME, value; any bytes
};

// Where an entry stands in its boot, for a test that sets it: its monotonic time and its
// boot's id.
struct JournalClock {
  std::uint64_t monotonicMicroseconds = 0;
  std::string bootId;
};

// The boot every written entry belongs to.
inline constexpr const char* kJournalBootId = "0f6e1f2a3b4c5d6e7f8091a2b3c4d5e6";

// The converter, or the empty text when it is not installed.
std::string journalRemotePath();

// What a test says when the converter is missing.
std::string journalRemoteMissing();

// The export-format text of the entries: each with its __REALTIME_TIMESTAMP, a
// __MONOTONIC_TIMESTAMP that grows with it and _BOOT_ID; a value holding a line feed or any
// other control byte in the length-prefixed binary form.
// `clocks`, where given, holds each entry's monotonic time and boot in its place.
std::string exportText(const std::vector<JournalEntry>& entries,
                       const std::vector<JournalClock>& clocks = {});

// Converts an export file into the journal file `journal` (its name ends in ".journal"; its
// folder must exist). The empty text on success, else what went wrong.
std::string convertExportFile(const std::string& exportFile, const std::string& journal);

// Writes the entries, which must stand in time order, as the journal file `journal`, by way
// of an export file beside it. The empty text on success, else what went wrong.
std::string writeJournal(const std::string& journal, const std::vector<JournalEntry>& entries,
                         const std::vector<JournalClock>& clocks = {});

// Damages the journal file as a bad block on disk would: the entry array `which` of the
// file's chain of them (0: the first, holding the oldest entries) gets another object type. False
// when the file has no such object.
bool damageEntryArray(const std::string& journal, std::size_t which);

// Makes the journal file count in the sequence of `from` (its header's sequence-number id),
// as the rotated files of one writer do. False when either cannot be read or written.
bool shareSequence(const std::string& journal, const std::string& from);

// The journal's own reader, or the empty text when it is not installed.
std::string journalctlPath();

// The messages of the journal files in `directory` as the journal's own reader orders them,
// oldest first (`journalctl --directory=DIRECTORY -o cat`), or none when it cannot run.
std::optional<std::vector<std::string>> journalctlMessages(const std::string& directory);

// The bytes of a file; the empty text when it cannot be read.
std::string readFile(const std::string& path);

// How many entry arrays the journal file's chain holds.
std::size_t entryArrayCount(const std::string& journal);

}  // namespace qztest
