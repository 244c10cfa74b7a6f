// The floor a whole report is measured against: the same bytes read with nothing else done.
// For each file, open, one pread of the tail bytes the collector reads (same offset, same
// length) into a fixed buffer, close; for each command run, the same script on a pipe as large
// as the launcher's, read to its end into a fixed buffer; for each store search, the same
// number of bytes that the search reads, read backwards from the end of the data file in
// 64 KiB preads. Every read goes into one reused buffer; a failure aborts the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/report_fixture.h"

namespace qzbench {

// The bytes of a store search: how many, from the end of which data file.
struct StoreRead {
  std::string dataFile;
  std::uint64_t length;
};

// Makes the floor's buffer, so that no measurement pays for it.
void prepareFloorBuffer();

std::uint64_t floorFiles(const std::vector<TailRead>& tails);
std::uint64_t floorCommand(const CommandRun& command);
std::uint64_t floorCommands(const std::vector<CommandRun>& commands);
std::uint64_t floorStore(const StoreRead& read);

}  // namespace qzbench
