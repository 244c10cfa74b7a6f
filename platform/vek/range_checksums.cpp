#include "platform/vek/range_checksums.h"

#include <algorithm>

#include "base/system/positioned_read.h"
#include "platform/vek/crc32c.h"
#include "platform/vek/store_format.h"

namespace vek {
namespace {

// The distance between kept suffixes, and so the most read for one end of a range.
constexpr std::uint64_t kStep = 512;
// Suffixes are computed this many steps at a time, one read each.
constexpr std::size_t kStepsPerRead = 128;
// The size of a block kept for the reads at a range's ends.
constexpr std::size_t kBlockSize = 16 * 1024;
// A range is at most one record long; suffixes reach at most twice that far below the top
// before the top moves down, so what is kept stays small.
constexpr std::uint64_t kMostKept = 2 * std::uint64_t{format::kMaxRecordSize};

}  // namespace

std::optional<bool> RangeChecksums::matches(std::uint64_t start, std::uint64_t end,
                                            std::uint32_t expected) {
  if (start > end) return false;
  if (steps_.empty() || end > top_ || end < lowest() || top_ - start > kMostKept) {
    top_ = end;
    steps_.assign(1, 0);  // the empty suffix
  }
  const std::optional<std::uint32_t> fromStart = suffix(start);
  const std::optional<std::uint32_t> fromEnd = suffix(end);
  if (!fromStart || !fromEnd) return std::nullopt;
  // [start, top_) is [start, end) followed by [end, top_).
  return *fromStart == (crc32cShift(expected, top_ - end) ^ *fromEnd);
}

std::optional<std::uint32_t> RangeChecksums::suffix(std::uint64_t position) {
  const auto index = static_cast<std::size_t>((top_ - position) / kStep);
  if (!extendTo(index)) return std::nullopt;
  const std::uint64_t step = top_ - index * kStep;  // the kept suffix at or above position
  const std::optional<std::string_view> head =
      bytesAt(position, static_cast<std::size_t>(step - position));
  if (!head) return std::nullopt;
  return crc32cShift(crc32c(*head), top_ - step) ^ steps_[index];
}

bool RangeChecksums::extendTo(std::size_t index) {
  while (steps_.size() <= index) {
    // Steps k = size .. last, read as one range [top_ - last * kStep, top_ - (size - 1) * kStep).
    const std::size_t first = steps_.size();
    const std::size_t last = std::min(index, first + kStepsPerRead - 1);
    const std::uint64_t high = top_ - (first - 1) * kStep;
    const std::uint64_t low = top_ - last * kStep;
    if (!readExactly(low, static_cast<std::size_t>(high - low), buffer_)) return false;
    const std::string_view bytes(buffer_);
    for (std::size_t k = first; k <= last; ++k) {
      const std::uint64_t stepHigh = top_ - (k - 1) * kStep;
      const auto at = static_cast<std::size_t>(stepHigh - kStep - low);
      const std::uint32_t piece = crc32c(bytes.substr(at, kStep));
      steps_.push_back(crc32cShift(piece, top_ - stepHigh) ^ steps_.back());
    }
  }
  return true;
}

std::uint64_t RangeChecksums::lowest() const { return top_ - (steps_.size() - 1) * kStep; }

std::optional<std::string_view> RangeChecksums::bytesAt(std::uint64_t offset, std::size_t length) {
  const std::uint64_t end = offset + length;
  for (const Block& block : blocks_) {
    if (offset >= block.start && end <= block.start + block.bytes.size()) {
      return std::string_view(block.bytes).substr(offset - block.start, length);
    }
  }
  const auto distance = [offset](const Block& block) {
    return block.bytes.empty()
               ? 0
               : (block.start > offset ? block.start - offset : offset - block.start);
  };
  Block& block = distance(blocks_[0]) <= distance(blocks_[1]) ? blocks_[0] : blocks_[1];
  // The walk goes on below: the block ends where the request does.
  const std::uint64_t start = end > kBlockSize ? std::min(offset, end - kBlockSize) : 0;
  if (!readExactly(start, static_cast<std::size_t>(end - start), block.bytes)) {
    block.bytes.clear();
    return std::nullopt;
  }
  block.start = start;
  return std::string_view(block.bytes).substr(offset - start, length);
}

bool RangeChecksums::readExactly(std::uint64_t offset, std::size_t length, std::string& into) {
  into.resize(length);
  return platform::readExactlyAt(fd_, into.data(), length, offset);
}

}  // namespace vek
