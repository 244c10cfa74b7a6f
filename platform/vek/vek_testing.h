// What tests may observe of the client beyond its interface: how many objects and messages
// are alive (so that retains and releases can be seen to balance, and a response seen to
// hold one message at a time) and how many searches were made.
#pragma once

#include <cstdint>

namespace vek::testing {

// Stores, queries, query lists and responses not yet given back; messages are part of
// their response.
std::int64_t liveObjectCount();

// Messages of responses not yet gone: the one each response stands on, and those a share
// holds.
std::int64_t liveMessageCount();

// Calls of vek_match since the process started.
std::uint64_t matchCallCount();

// Journal files handed to the journal library since the process started.
std::uint64_t journalFileOpenCount();

}  // namespace vek::testing
