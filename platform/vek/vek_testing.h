// What tests may observe of the client beyond its interface: how many objects are alive
// (so that retains and releases can be seen to balance) and how many searches were made.
#pragma once

#include <cstdint>

namespace vek::testing {

// Stores, queries, query lists and responses not yet given back; messages are part of
// their response.
std::int64_t liveObjectCount();

// Calls of vek_match since the process started.
std::uint64_t matchCallCount();

// Journal files handed to the journal library since the process started.
std::uint64_t journalFileOpenCount();

}  // namespace vek::testing
