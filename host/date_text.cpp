// Calendar fields of a date in UTC, by integer arithmetic on days (no time zone database,
// no library range limits), and the two texts made from them.
#include "host/date_text.h"

#include <cmath>
#include <cstdio>

namespace qz {
namespace {

constexpr double kLargestSeconds = 1e17;  // far inside the 64-bit range of whole seconds
constexpr std::int64_t kSecondsPerDay = 86400;

// Year, month and day of a count of days since 1970-01-01, in the proleptic Gregorian
// calendar (the civil-from-days algorithm on 400-year eras).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// Four digits at least; a sign before years outside 0000 to 9999, as ISO 8601 writes them.
std::string yearText(std::int64_t year) {
  char buffer[32];
  const char* sign = year < 0 ? "-" : (year > 9999 ? "+" : "");
  const long long magnitude = year < 0 ? -static_cast<long long>(year) : year;
  std::snprintf(buffer, sizeof buffer, "%s%04lld", sign, magnitude);
  return buffer;
}

std::string twoDigits(unsigned value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::optional<std::string> dateText(Date date, const char* dateTimeSeparator, const char* suffix) {
  const std::optional<UtcDateTime> t = utcDateTimeOf(date);
  if (!t) return std::nullopt;
  return yearText(t->year) + "-" + twoDigits(t->month) + "-" + twoDigits(t->day) +
         dateTimeSeparator + twoDigits(t->hour) + ":" + twoDigits(t->minute) + ":" +
         twoDigits(t->second) + suffix;
}

}  // namespace

std::optional<UtcDateTime> utcDateTimeOf(Date date) {
  const double seconds = std::floor(date.secondsSince1970);
  if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestSeconds) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(seconds);
  std::int64_t days = whole / kSecondsPerDay;
  std::int64_t secondOfDay = whole % kSecondsPerDay;
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    --days;
  }
  UtcDateTime t{};
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<unsigned>(secondOfDay / 3600);
  t.minute = static_cast<unsigned>(secondOfDay / 60 % 60);
  t.second = static_cast<unsigned>(secondOfDay % 60);
  return t;
}

std::optional<std::string> isoDateText(Date date) { return dateText(date, "T", "Z"); }

std::optional<std::string> readableDateText(Date date) { return dateText(date, " ", " UTC"); }

}  // namespace qz
