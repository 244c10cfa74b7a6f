// The leading decimal integer of a byte string, as the standard decimal conversion reads
// it: white space at the start is skipped, one "+" or "-" may follow, then decimal digits
// up to the first byte that is not one.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// 0 when no digit follows the white space and sign. A value beyond the signed 64-bit range
// saturates: to INT64_MAX when positive, to INT64_MIN when negative. White space is what the
// C locale counts as such: space, tab, line feed, vertical tab, form feed, carriage return.
std::int64_t leadingDecimalInteger(std::string_view bytes);

}  // namespace platform
