// The leading decimal integer, saturating at the ends of the signed 64-bit range.
#include "base/text/leading_integer.h"

#include <limits>

namespace platform {
namespace {

bool isCLocaleSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int64_t leadingDecimalInteger(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && isCLocaleSpace(bytes[i])) ++i;
  bool negative = false;
  if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) {
    negative = bytes[i] == '-';
    ++i;
  }
  // The magnitude is gathered unsigned, where the most negative value still fits; once it
  // passes that bound the digits that follow cannot bring it back.
  const std::uint64_t bound = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  bool saturated = false;
  for (; i < bytes.size() && isDigit(bytes[i]); ++i) {
    const auto digit = static_cast<std::uint64_t>(bytes[i] - '0');
    if (saturated || magnitude > (bound - digit) / 10) {
      saturated = true;
      continue;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (saturated) {
    return negative ? std::numeric_limits<std::int64_t>::min()
                    : std::numeric_limits<std::int64_t>::max();
  }
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace platform
