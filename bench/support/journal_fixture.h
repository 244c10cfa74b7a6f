// Journals for the journal benchmarks: entries as the journal daemon records a syslog or a
// kernel message (1% the kernel's, 50 a second), streamed in the export format into
// systemd-journal-remote, which rotates them into files as it would a machine's journal.
#pragma once

#include <cstdint>
#include <string>

namespace qzbench {

// The journal of `entries` entries in `directory` (made, and left for the caller to remove).
// Where `directory` holds a finished journal of that size already (marked by a file
// "complete"), it is kept as it is. Aborts the run when the journal cannot be built. With
// `boots` above 1 the entries fall into that many boots of equal length, the ID of boot b
// (from 0) being benchBootId(b), and one syslog entry in 500 is an error (priority 3).
void buildBenchJournal(const std::string& directory, std::int64_t entries, int boots = 1);

// The ID of the bench journal's boot `boot`: 32 lowercase hex digits.
std::string benchBootId(int boot);

// The files and bytes of the journal in `directory`.
struct JournalSize {
  int files = 0;
  std::uintmax_t bytes = 0;
};
JournalSize journalSize(const std::string& directory);

}  // namespace qzbench
