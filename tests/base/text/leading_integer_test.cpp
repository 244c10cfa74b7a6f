// The leading decimal integer: white space, sign, digits, what stops the reading, and the
// saturation beyond the signed 64-bit range.
#include "base/text/leading_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace platform {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct Case {
  std::string_view bytes;
  std::int64_t expected;
};

TEST(LeadingIntegerTest, ReadsSpaceSignAndDigitsUpToTheFirstOtherByte) {
  const Case cases[] = {
      {"1797954397", 1797954397},
      {"-5", -5},
      {"+12", 12},
      {"0042", 42},
      {" \t\n\v\f\r7", 7},
      {"1797954397.75", 1797954397},
      {"12abc", 12},
      {"4294967303", 4294967303},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+-3", 0},
      {"- 3", 0},
      {"\xCA\x33", 0},  // "3" after 0xCA, the code page's no-break space, which is not white space
      {"3 4", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(leadingDecimalInteger(c.bytes), c.expected);
  }
}

TEST(LeadingIntegerTest, SaturatesBeyondTheSigned64BitRange) {
  const Case cases[] = {
      {"9223372036854775807", kMax},              // the largest value itself
      {"9223372036854775808", kMax},              // one past it
      {"-9223372036854775808", kMin},             // the smallest value itself
      {"-9223372036854775809", kMin},             // one below it
      {"99999999999999999999999999999", kMax},    // far past
      {"-99999999999999999999999999999x", kMin},  // far below, then other text
      {"18446744073709551623", kMax},             // 2^64 + 7 does not wrap around to 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(leadingDecimalInteger(c.bytes), c.expected);
  }
}

TEST(LeadingIntegerTest, StopsAtAnEmbeddedNulLikeAnyOtherByte) {
  EXPECT_EQ(leadingDecimalInteger(std::string_view("12\0\x33\x34", 5)), 12);
}

}  // namespace
}  // namespace platform
