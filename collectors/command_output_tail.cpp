// The bounded tail: bytes are read into one block that grows up to the tail it keeps plus one
// read's room; once full, the bytes before the kept tail are checked as UTF-8 and dropped, and
// the tail moves to the front. A sequence cut by that boundary is kept whole, so each check
// starts on a sequence boundary and every byte is checked once.
#include "collectors/command_output_tail.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/text/byte_blocks.h"
#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"

namespace logs {
namespace {

constexpr std::size_t kFirstBlock = 64 * 1024;
// The longest well-formed UTF-8 sequence.
constexpr std::size_t kMaxSequence = 4;
// Limits above this keep every byte, as no limit does: their tail could not be held anyway.
constexpr std::uint64_t kLargestBoundedLimit = std::numeric_limits<std::size_t>::max() / 16;

// Bytes enough for the last maxSize code units: the code page makes one of each byte, UTF-8
// one of at most three bytes (two of four), and the tail may begin inside a sequence.
std::size_t tailBytesFor(std::uint64_t maxSize) {
  return 3 * static_cast<std::size_t>(maxSize) + 2 * (kMaxSequence - 1);
}

// The well-formed start of `bytes`, as wellFormedUtf8Length gives it, with runs of ASCII
// (most of any command's output) passed over sixteen bytes at a time without decoding. An
// ASCII byte never belongs to a longer sequence, so a stretch that ends just before one is
// well-formed alone exactly when it is within the whole.
std::size_t wellFormedLength(std::string_view bytes) {
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  constexpr std::size_t kBlock = platform::blocks::kBlock;
  while (size - at >= kBlock) {
    if (size - at >= 4 * kBlock &&
        (platform::blocks::highBits(p + at) | platform::blocks::highBits(p + at + kBlock) |
         platform::blocks::highBits(p + at + 2 * kBlock) |
         platform::blocks::highBits(p + at + 3 * kBlock)) == 0) {
      at += 4 * kBlock;
      continue;
    }
    if (platform::blocks::highBits(p + at) == 0) {
      at += kBlock;
      continue;
    }
    std::size_t end = at + kBlock;
    while (size - end >= kBlock && platform::blocks::highBits(p + end) != 0) end += kBlock;
    if (size - end < kBlock) break;  // the rest goes in one piece
    const std::size_t valid = platform::wellFormedUtf8Length(bytes.substr(at, end - at));
    if (valid < end - at) return at + valid;
    at = end;
  }
  return at + platform::wellFormedUtf8Length(bytes.substr(at));
}

}  // namespace

KeptBytes keptBytes(std::string_view tail, std::uint64_t outputSize, bool validUtf8,
                    std::uint64_t maxSize) {
  // No decoding makes more code units than bytes.
  if (maxSize == 0 || outputSize <= maxSize) return {tail};
  if (!validUtf8) return {tail.substr(tail.size() - maxSize), false};
  std::uint64_t units = 0;
  std::size_t from = tail.size();
  while (units < maxSize && from > 0) {
    const auto byte = static_cast<unsigned char>(tail[--from]);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return {tail.substr(from), true, units > maxSize};
}

platform::Text decodedText(const KeptBytes& kept, std::size_t extraRoom) {
  platform::Text text;
  text.reserve(kept.bytes.size() + extraRoom);
  if (!kept.mayBeUtf8 || !platform::appendUtf8Strict(kept.bytes, text)) {
    platform::appendRomanCodePage(kept.bytes, text);
  }
  if (kept.dropFirstUnit) text.erase(0, 1);
  return text;
}

CommandOutputTail::CommandOutputTail(std::uint64_t maxSize, std::size_t readRoom)
    : maxSize_(maxSize), bounded_(maxSize != 0 && maxSize <= kLargestBoundedLimit) {
  if (!bounded_) return;
  keep_ = tailBytesFor(maxSize);
  // Dropping moves the kept tail once per fill, so a room at least as large as the tail
  // bounds that copying by the bytes read.
  capacityLimit_ = keep_ + std::max({keep_, readRoom, std::size_t{1}});
}

CommandOutputTail::~CommandOutputTail() { std::free(data_); }

std::span<char> CommandOutputTail::room() {
  if (!bounded_) return whole_.room();
  if (size_ == capacity_) {
    if (capacity_ < capacityLimit_) {
      if (!grow()) return {};
    } else {
      dropOldBytes();
    }
  }
  return {data_ + size_, capacity_ - size_};
}

void CommandOutputTail::commit(std::size_t count) {
  if (!bounded_) return whole_.commit(count);
  size_ += count;
  outputSize_ += count;
}

bool CommandOutputTail::grow() {
  const std::size_t larger = std::min(capacity_ == 0 ? kFirstBlock : 2 * capacity_, capacityLimit_);
  char* const moved = static_cast<char*>(std::realloc(data_, larger));
  if (moved == nullptr) return false;
  data_ = moved;
  capacity_ = larger;
  return true;
}

// Only called when the block is full, so more than keep_ bytes are held.
void CommandOutputTail::dropOldBytes() {
  const std::size_t old = size_ - keep_;
  std::size_t from = old;
  if (mayBeUtf8_) {
    const std::size_t valid = wellFormedLength({data_, old});
    // Short of the boundary by less than a whole sequence: one cut by the boundary, which
    // stays to be checked with the bytes that complete it. Any earlier stop is a fault.
    if (valid + kMaxSequence <= old) {
      mayBeUtf8_ = false;
    } else {
      from = valid;
    }
  }
  std::memmove(data_, data_ + from, size_ - from);
  size_ -= from;
}

KeptBytes CommandOutputTail::kept() const {
  const std::string_view bytes = bounded_ ? std::string_view(data_, size_) : whole_.view();
  const std::uint64_t outputSize = bounded_ ? outputSize_ : whole_.size();
  // Validity counts only for an output that the limit cuts.
  const bool cut = maxSize_ != 0 && outputSize > maxSize_;
  const bool valid =
      cut && (bounded_ ? mayBeUtf8_ : true) && wellFormedLength(bytes) == bytes.size();
  return keptBytes(bytes, outputSize, valid, maxSize_);
}

}  // namespace logs
