// Backward record walk over pread windows, with a resynchronising scan for the record magic.
#include "platform/vek/store_reader.h"

#include <algorithm>

#include "base/system/positioned_read.h"

namespace vek {
namespace {

constexpr std::size_t kWindowSize = std::size_t{64} << 10;
constexpr std::uint64_t kFirstRecordEnd = format::kFileHeaderSize + format::kMinRecordSize;
// Records up to this length are read and checked as they are; a longer one is checked first
// through the kept checksums, so that no claimed length costs more than about this much.
constexpr std::size_t kLongRecord = 4096;

}  // namespace

std::optional<std::string_view> BackwardRecordReader::bytesAt(std::uint64_t offset,
                                                              std::size_t length) {
  const std::uint64_t end = offset + length;
  if (offset < windowStart_ || end > windowStart_ + window_.size()) {
    // Reload a window that ends at the request: the walk goes on below it.
    const std::uint64_t size = std::max<std::uint64_t>(length, kWindowSize);
    const std::uint64_t floor = std::min<std::uint64_t>(offset, format::kFileHeaderSize);
    const std::uint64_t start = std::max(floor, end > size ? end - size : 0);
    window_.resize(static_cast<std::size_t>(end - start));
    if (!platform::readExactlyAt(fd_, window_.data(), window_.size(), start)) {
      window_.clear();
      windowStart_ = 0;
      return std::nullopt;
    }
    windowStart_ = start;
  }
  return std::string_view(window_).substr(static_cast<std::size_t>(offset - windowStart_), length);
}

std::uint64_t BackwardRecordReader::recordEndingAt(std::uint64_t end) {
  if (end < kFirstRecordEnd) return 0;
  const auto trailer = bytesAt(end - format::kRecordTrailerSize, format::kRecordTrailerSize);
  if (!trailer) return 0;
  const std::optional<std::size_t> length = format::lengthFromTrailer(*trailer);
  if (!length || *length > end - format::kFileHeaderSize) return 0;
  if (*length > kLongRecord && !longRecordHolds(end - *length, end, *trailer)) return 0;
  const auto bytes = bytesAt(end - *length, *length);
  if (!bytes || !format::decodeRecord(*bytes, fields_)) return 0;
  return end - *length;
}

bool BackwardRecordReader::longRecordHolds(std::uint64_t start, std::uint64_t end,
                                           std::string_view trailer) {
  char head[4];
  if (!platform::readExactlyAt(fd_, head, sizeof head, start) ||
      format::lengthFromHead(std::string_view(head, sizeof head)) != end - start) {
    return false;
  }
  // The checksum covers the record up to the end of the trailer's length field.
  const std::uint64_t covered = end - format::kRecordTrailerSize + 4;
  return checksums_.matches(start, covered, format::checksumFromTrailer(trailer)).value_or(false);
}

std::uint64_t BackwardRecordReader::magicEndBelow(std::uint64_t end) {
  const std::string_view magic = format::kRecordMagic;
  // Candidates c lie in [kFirstRecordEnd, end); each needs the bytes [c - 4, c). What the
  // window holds below `high` is searched before anything is read, so a scan that finds one
  // candidate after another reads each byte about once.
  std::uint64_t high = end;
  while (high > kFirstRecordEnd) {
    const bool held = !window_.empty() && windowStart_ + magic.size() < high &&
                      high - 1 <= windowStart_ + window_.size();
    const std::uint64_t low =
        std::max(kFirstRecordEnd, held ? windowStart_ + magic.size()
                                       : (high > kWindowSize ? high - kWindowSize : 0));
    const std::uint64_t first = low - magic.size();
    const auto bytes = bytesAt(first, static_cast<std::size_t>(high - 1 - first));
    if (!bytes) return 0;
    // The last magic in the bytes ends at the greatest candidate.
    const std::size_t at = bytes->rfind(magic);
    if (at != std::string_view::npos) return first + at + magic.size();
    high = low;
  }
  return 0;
}

std::optional<std::uint64_t> BackwardRecordReader::previous(std::uint64_t end) {
  // A record never begins inside the file header, so 0 is free to mean "none here".
  if (const std::uint64_t start = recordEndingAt(end); start != 0) {
    foundEnd_ = end;
    return start;
  }
  for (std::uint64_t c = magicEndBelow(end); c != 0; c = magicEndBelow(c)) {
    if (const std::uint64_t start = recordEndingAt(c); start != 0) {
      foundEnd_ = c;
      return start;
    }
  }
  return std::nullopt;
}

}  // namespace vek
