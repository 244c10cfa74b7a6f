// Which journal files a journal store reads, and what their headers tell before the journal
// library maps them: the default-store rule and the journal open both go by this one list,
// so the rule picks the journal exactly when the open has entries to read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/system/file_descriptor.h"

namespace vek::journal {

// A journal file as its header describes it.
struct FileSummary {
  std::string path;
  std::uint64_t entries = 0;
  // The realtime timestamp of the file's last entry, in microseconds: the first entry a walk
  // from the newest end meets in this file. A header that cannot be read counts as newest
  // of all, so that the walk comes to the file first and says why it cannot read it.
  std::uint64_t tailRealtime = 0;
  // The last entry's monotonic time and sequence number, and the id of the sequence the
  // file counts in (32 hex digits), which rotated files of one writer share.
  std::uint64_t tailMonotonic = 0;
  std::uint64_t tailSeqnum = 0;
  std::string seqnumId;
  // 0 when the header was read; else the errno of the failed open or read.
  int error = 0;
  // The file's identity, as the process's list of its mappings names it.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The file, still open from the read of its header, for the few newest files of a listing
  // (the ones a walk from the newest end reaches first): the journal library reads it
  // through this descriptor, so the walk does not open it again. Shared by the listing's
  // copies; NULL for the other files, which the library opens by path.
  std::shared_ptr<const platform::FileDescriptor> descriptor;
};

// How many of a listing's files stay open from their header's read. Few, so that a listing
// never holds many descriptors: a low limit on open files is left to the walk.
inline constexpr std::size_t kFilesKeptOpen = 4;

inline constexpr const char* kMachineIdFile = "/etc/machine-id";
// Where the journal daemon keeps its files: persistent, then volatile.
inline const std::vector<std::string> kSystemJournalDirectories = {"/var/log/journal",
                                                                   "/run/log/journal"};

// The machine's id as its folder under the journal directories is named (32 lowercase hex
// digits), from a file holding it and a line feed; the empty text for a missing, empty or
// malformed file.
std::string machineIdFrom(const std::string& file);

// The journal files (names ending in ".journal", regular files starting with the journal's
// signature) directly in each of `folders`, with entries: what a journal store over those
// folders reads. Left out without a word: a file this user may not read, a file that is no
// journal, a journal without entries. A file that exists but cannot be read for another
// reason (too many open files, an I/O error) is kept with its error.
std::vector<FileSummary> journalFilesIn(const std::vector<std::string>& folders);

// The folders a journal store reads below `directories` for this machine: the folder of
// `machineId` in each of them; none for an empty id.
std::vector<std::string> machineFolders(const std::vector<std::string>& directories,
                                        const std::string& machineId);

// The files of this machine's folders below `directories`, the machine named by the id in
// `machineIdFile`: what the system journal's store reads. None without a machine id.
std::vector<FileSummary> machineJournalFiles(const std::vector<std::string>& directories,
                                             const std::string& machineIdFile);

// Counts one journal file handed to the journal library (testing::journalFileOpenCount).
void countJournalFileOpen();

// `directory` itself and its folders that are named like a machine's (32 hex digits).
std::vector<std::string> directoryAndMachineFolders(const std::string& directory);

}  // namespace vek::journal
