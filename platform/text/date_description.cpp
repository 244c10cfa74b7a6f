// The default text form of a date, from whole seconds through the proleptic Gregorian
// calendar, with integer arithmetic only, so every signed 64-bit second count is exact.
#include "platform/text/date_description.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace platform {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1 to 12
  unsigned day;    // 1 to 31
};

std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  if (value % divisor != 0 && (value < 0) != (divisor < 0)) --quotient;
  return quotient;
}

// The remainder that goes with floorDivide for a positive divisor, in [0, divisor). It is
// taken directly: value - quotient * divisor would overflow for the earliest days.
std::int64_t floorModulo(std::int64_t value, std::int64_t divisor) {
  const std::int64_t remainder = value % divisor;
  return remainder < 0 ? remainder + divisor : remainder;
}

// Days since 1970-01-01 to a date of the proleptic Gregorian calendar, counted in eras of
// 400 years (146097 days) that begin on 1 March, so that the leap day ends each year.
CivilDate civilFromDays(std::int64_t days) {
  const std::int64_t shifted = days + 719468;  // days from 0000-03-01
  const std::int64_t era = floorDivide(shifted, 146097);
  const std::int64_t dayOfEra = shifted - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<unsigned>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const auto month =
      static_cast<unsigned>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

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
  const std::int64_t seconds = wholeSeconds(date.secondsSince1970);
  const std::int64_t days = floorDivide(seconds, kSecondsPerDay);
  const std::int64_t secondOfDay = floorModulo(seconds, kSecondsPerDay);
  const CivilDate civil = civilFromDays(days);
  // The magnitude of the year, without overflow for the most negative years.
  const std::uint64_t yearDigits = civil.year < 0 ? 0 - static_cast<std::uint64_t>(civil.year)
                                                  : static_cast<std::uint64_t>(civil.year);

  char buffer[64];
  const int length = std::snprintf(
      buffer, sizeof buffer, "%s%04" PRIu64 "-%02u-%02u %02u:%02u:%02u +0000",
      civil.year < 0 ? "-" : "", yearDigits, civil.month, civil.day,
      static_cast<unsigned>(secondOfDay / 3600), static_cast<unsigned>(secondOfDay / 60 % 60),
      static_cast<unsigned>(secondOfDay % 60));
  return Text(buffer, buffer + length);
}

}  // namespace platform
