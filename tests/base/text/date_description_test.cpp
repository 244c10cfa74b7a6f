// The default text form of a date: fixed points of the calendar, whole seconds, the ends of
// the signed 64-bit range, and a sweep checked against the C library's own UTC calendar.
#include "base/text/date_description.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "base/text/utf8.h"

namespace platform {
namespace {

struct Case {
  const char* name;
  double seconds;
  const char16_t* expected;
};

TEST(DateDescriptionTest, WritesTheUtcDateAndTimeToTheWholeSecond) {
  const Case cases[] = {
      {"the epoch", 0, u"1970-01-01 00:00:00 +0000"},
      {"the tests' fixed now", 1797954397, u"2026-12-22 15:46:37 +0000"},
      {"a leap day of a century year", 951782400, u"2000-02-29 00:00:00 +0000"},
      {"the second before the epoch", -1, u"1969-12-31 23:59:59 +0000"},
      {"a fraction is dropped", 1.9, u"1970-01-01 00:00:01 +0000"},
      {"a negative fraction rounds down", -0.5, u"1969-12-31 23:59:59 +0000"},
      {"the first day of year 1", -62135596800, u"0001-01-01 00:00:00 +0000"},
      {"the last second of year 0", -62135596801, u"0000-12-31 23:59:59 +0000"},
      {"the day before year 0 has a minus sign", -62135596800.0 - 367 * 86400.0,
       u"-0001-12-31 00:00:00 +0000"},
      {"a five-digit year", 253402300800, u"10000-01-01 00:00:00 +0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dateDescription(qz::Date{c.seconds}), c.expected);
  }
}

TEST(DateDescriptionTest, TheEndsOfTheSignedRangeAndValuesBeyondThem) {
  const Text latest = u"292277026596-12-04 15:30:07 +0000";
  const Text earliest = u"-292277022657-01-27 08:29:52 +0000";
  // 2^63 - 1 is not a double; the largest double below 2^63 lies 1023 seconds before it.
  EXPECT_EQ(dateDescription(qz::Date{9223372036854774784.0}), u"292277026596-12-04 15:13:04 +0000");
  EXPECT_EQ(dateDescription(qz::Date{-9223372036854775808.0}), earliest);
  EXPECT_EQ(dateDescription(qz::Date{1e300}), latest);
  EXPECT_EQ(dateDescription(qz::Date{INFINITY}), latest);
  EXPECT_EQ(dateDescription(qz::Date{-INFINITY}), earliest);
  EXPECT_EQ(dateDescription(qz::Date{NAN}), u"1970-01-01 00:00:00 +0000");
}

TEST(DateDescriptionTest, AgreesWithTheCLibraryFromYear1000ToYear9999) {
  constexpr std::int64_t kFirst = -30610224000;  // 1000-01-01 00:00:00
  constexpr std::int64_t kLast = 253402300799;   // 9999-12-31 23:59:59
  // A step that is prime to the length of a day, so times of day vary as well.
  constexpr std::int64_t kStep = 7777777;
  for (std::int64_t seconds = kFirst; seconds <= kLast; seconds += kStep) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    ASSERT_NE(gmtime_r(&time, &parts), nullptr);
    char expected[64];
    ASSERT_GT(std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S +0000", &parts), 0U);
    ASSERT_EQ(encodeUtf8Lossy(dateDescription(qz::Date{static_cast<double>(seconds)})),
              std::string(expected))
        << "at " << seconds;
  }
}

}  // namespace
}  // namespace platform
