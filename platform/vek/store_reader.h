// Walks the records of a store's data file from a position towards its start. It reads the
// file in windows that end where the walk stands, so a walk costs what it passes over, and
// steps over torn, damaged or foreign bytes to the intact record before them. Stepping over
// damage costs what it passes over too: a long record that a trailer claims is checked
// before it is read, at a small cost whatever length it claims.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/vek/range_checksums.h"
#include "platform/vek/store_format.h"

namespace vek {

class BackwardRecordReader {
 public:
  // `fd` is borrowed and read with pread only.
  explicit BackwardRecordReader(int fd) : fd_(fd), checksums_(fd) {}

  // Finds the nearest intact record that ends at or before `end` and gives where it begins
  // (the position to continue from); nothing when none lies between the file header and
  // `end`, or the file cannot be read.
  std::optional<std::uint64_t> previous(std::uint64_t end);
  // The fields of the record found last; valid until the next call.
  const std::vector<format::FieldView>& fields() const { return fields_; }
  // Where the record found last ends.
  std::uint64_t foundEnd() const { return foundEnd_; }

 private:
  // The file's bytes [offset, offset + length), from the window or newly read into it.
  std::optional<std::string_view> bytesAt(std::uint64_t offset, std::size_t length);
  // Where the intact record ending at `end` begins, or 0 when none ends there.
  std::uint64_t recordEndingAt(std::uint64_t end);
  // The greatest position below `end` at which a record magic ends; 0 when there is none.
  std::uint64_t magicEndBelow(std::uint64_t end);
  // For a long record's trailer: whether its head and checksum hold, found without reading the
  // record; false also when the bytes cannot be read.
  bool longRecordHolds(std::uint64_t start, std::uint64_t end, std::string_view trailer);

  int fd_;
  RangeChecksums checksums_;
  std::vector<format::FieldView> fields_;
  std::uint64_t foundEnd_ = 0;
  std::string window_;
  std::uint64_t windowStart_ = 0;
};

}  // namespace vek
