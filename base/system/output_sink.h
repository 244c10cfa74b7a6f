// Where a child's standard output goes while it is drained: the drain asks for room, reads
// into it and says how much it read, so a sink may keep every byte or only what it needs.
#pragma once

#include <cstddef>
#include <span>

namespace platform {

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // Room for the next read, at least one byte; empty when no memory can be had, which ends
  // the run as a failure.
  virtual std::span<char> room() = 0;
  // The first `count` bytes of the room now hold output.
  virtual void commit(std::size_t count) = 0;
};

}  // namespace platform
