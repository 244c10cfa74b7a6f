// Where a time lies in a native data file: the records are bisected by their "Time", taken to
// grow along the file as writers stamp the present, so that a search of a time window starts
// and ends by a seek of a few dozen reads instead of a walk over what lies outside it.
#pragma once

#include <cstdint>

namespace vek {

// The end of the last record, in file order, whose Time (a whole number of seconds) is at most
// `time`, found by bisecting the records that end at or before `size`; the end of the file
// header when the first record with a time is later. Records without a whole-number Time are
// passed over.
std::uint64_t endOfTimesUpTo(int fd, std::uint64_t size, std::int64_t time);

}  // namespace vek
