// Checksums of long ranges of a data file at a small cost each. A reader that steps over
// damage checks every place where a record could end, and each such place claims a length of
// its own, up to the largest record; checking each claim by reading it would cost the square
// of the damaged stretch. Instead the checksum of every suffix [p, top) is kept at steps of a
// few hundred bytes, computed once as the walk goes down, and the checksum of [start, end)
// follows from the suffixes at its two ends and the bytes up to the next step above each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

class RangeChecksums {
 public:
  // `fd` is borrowed and read with pread only.
  explicit RangeChecksums(int fd) : fd_(fd) {}

  // Whether the file's bytes [start, end) have the checksum `expected`; nothing when they
  // cannot be read. Calls should come with ends that do not grow, as a backward walk makes
  // them: the suffixes kept then serve every later call.
  std::optional<bool> matches(std::uint64_t start, std::uint64_t end, std::uint32_t expected);

 private:
  // The checksum of [position, top_), for top_ - position within what may be kept.
  std::optional<std::uint32_t> suffix(std::uint64_t position);
  // Makes steps_[index] known.
  bool extendTo(std::size_t index);
  // The lowest position whose suffix is kept.
  std::uint64_t lowest() const;
  // The file's bytes [offset, offset + length), for the short reads at a range's two ends.
  std::optional<std::string_view> bytesAt(std::uint64_t offset, std::size_t length);
  bool readExactly(std::uint64_t offset, std::size_t length, std::string& into);

  // The starts and the ends of the ranges a walk asks for each move down in small steps, so
  // a block of bytes is kept for each: a request that neither holds replaces the nearer one.
  struct Block {
    std::uint64_t start = 0;
    std::string bytes;
  };

  int fd_;
  std::uint64_t top_ = 0;
  // steps_[k]: the checksum of [top_ - k * kStep, top_).
  std::vector<std::uint32_t> steps_;
  std::string buffer_;
  std::array<Block, 2> blocks_;
};

}  // namespace vek
