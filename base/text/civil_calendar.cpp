// Civil-from-days on eras of 400 years, with floor division throughout, so that the earliest
// and latest days of the 64-bit range come out without overflow.
#include "base/text/civil_calendar.h"

#include <cinttypes>
#include <cstdio>

namespace platform {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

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

// Days since 1970-01-01 to a date, counted in eras of 400 years (146097 days) that begin on
// 1 March, so that the leap day ends each year.
void civilFromDays(std::int64_t days, CivilTime& t) {
  const std::int64_t shifted = days + 719468;  // days from 0000-03-01
  const std::int64_t era = floorDivide(shifted, 146097);
  const std::int64_t dayOfEra = shifted - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  t.day = static_cast<unsigned>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  t.month = static_cast<unsigned>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
}

}  // namespace

CivilTime civilTimeOfSeconds(std::int64_t secondsSince1970) {
  CivilTime t{};
  civilFromDays(floorDivide(secondsSince1970, kSecondsPerDay), t);
  const std::int64_t secondOfDay = floorModulo(secondsSince1970, kSecondsPerDay);
  t.hour = static_cast<unsigned>(secondOfDay / 3600);
  t.minute = static_cast<unsigned>(secondOfDay / 60 % 60);
  t.second = static_cast<unsigned>(secondOfDay % 60);
  return t;
}

std::string yearDigits(std::int64_t year, YearSign sign) {
  // The magnitude, without overflow for the most negative years.
  const std::uint64_t magnitude =
      year < 0 ? 0 - static_cast<std::uint64_t>(year) : static_cast<std::uint64_t>(year);
  const char* prefix = year < 0                                              ? "-"
                       : sign == YearSign::kOutsideFourDigits && year > 9999 ? "+"
                                                                             : "";
  char buffer[32];
  const int length = std::snprintf(buffer, sizeof buffer, "%s%04" PRIu64, prefix, magnitude);
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string twoDigits(unsigned value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace platform
