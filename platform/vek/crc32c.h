// CRC-32C (Castagnoli): the checksum that guards every record of the native store.
// The processor's instruction where there is one, portable table code elsewhere.
#pragma once

#include <cstdint>
#include <string_view>

namespace vek {

// The checksum of `bytes` continuing from `crc` (0 to begin), so that
// crc32c(b, crc32c(a)) == crc32c(a + b).
std::uint32_t crc32c(std::string_view bytes, std::uint32_t crc = 0);

// The checksum of some bytes followed by `length` more, less the checksum of those alone:
// crc32c(a + b) == crc32cShift(crc32c(a), b.size()) ^ crc32c(b). It costs the same for any
// length, so the checksum of a range follows from checksums kept for longer ones.
std::uint32_t crc32cShift(std::uint32_t crc, std::uint64_t length);

namespace detail {
// The portable table code alone, whatever the processor offers; for tests.
std::uint32_t crc32cTables(std::string_view bytes, std::uint32_t crc = 0);
}  // namespace detail

}  // namespace vek
