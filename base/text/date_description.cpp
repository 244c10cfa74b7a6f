// The default text form of a date, from whole seconds through the platform's calendar, so
// every signed 64-bit second count is exact.
#include "base/text/date_description.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/text/civil_calendar.h"

namespace platform {
namespace {

std::int64_t wholeSeconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double floored = std::floor(seconds);
  // 2^63 is exactly representable; every double below it converts without overflow.
  constexpr double kLimit = 9223372036854775808.0;
  if (floored >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (floored < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(floored);
}

}  // namespace

Text dateDescription(qz::Date date) {
  const CivilTime t = civilTimeOfSeconds(wholeSeconds(date.secondsSince1970));
  const std::string text = yearDigits(t.year, YearSign::kBeforeYearZeroOnly) + "-" +
                           twoDigits(t.month) + "-" + twoDigits(t.day) + " " + twoDigits(t.hour) +
                           ":" + twoDigits(t.minute) + ":" + twoDigits(t.second) + " +0000";
  return Text(text.begin(), text.end());
}

}  // namespace platform
