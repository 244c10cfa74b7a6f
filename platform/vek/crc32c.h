// CRC-32C (Castagnoli): the checksum that guards every record of the native store.
// The processor's instruction where there is one, portable table code elsewhere.
#pragma once

#include <cstdint>
#include <string_view>

namespace vek {

// The checksum of `bytes` continuing from `crc` (0 to begin), so that
// crc32c(b, crc32c(a)) == crc32c(a + b).
std::uint32_t crc32c(std::string_view bytes, std::uint32_t crc = 0);

namespace detail {
// The portable table code alone, whatever the processor offers; for tests.
std::uint32_t crc32cTables(std::string_view bytes, std::uint32_t crc = 0);
}  // namespace detail

}  // namespace vek
