// The boots a journal file's entries come from, each with the time of its oldest and newest
// entry there, found through the file's own indexes: no entry is walked.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vek::journal {

// A boot's span, in microseconds of the realtime clock.
struct BootSpan {
  std::uint64_t first = UINT64_MAX;
  std::uint64_t last = 0;
};

// Adds the boots of the journal file at `path` to `boots` (by ID, 32 lowercase hex digits),
// widening the span of a boot already there. 0, or a negative errno when the file cannot be
// read.
int addBootsOfFile(const std::string& path, std::map<std::string, BootSpan>& boots);

}  // namespace vek::journal
