// A file read a chunk at a time, as the JSON reader takes its bytes: the chunk is the only
// part of the file in memory. Reads go through the system boundary, under its rules (regular
// files only, links followed only where no other user could have planted them).
#pragma once

#include <cstddef>
#include <string>

#include "host/fleet/json_pull_reader.h"

namespace qz::fleet {

inline constexpr std::size_t kChunkBytes = 256 * 1024;

// Chunks of the file at the absolute `path`, from its start to the end it has when each
// chunk is read; a one-line reason when it cannot be read.
ChunkSource fileChunks(const std::string& path, std::size_t chunkBytes = kChunkBytes);

}  // namespace qz::fleet
