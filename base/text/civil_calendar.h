// The proleptic Gregorian calendar in UTC by integer arithmetic on whole seconds (no time zone
// database, no library range limits), and the digits dates are written with. Every text form
// of a date in UTC is made from these, each with its own range and rounding of the seconds.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct CivilTime {
  std::int64_t year;  // 0 is 1 BC, -1 is 2 BC
  unsigned month;     // 1 to 12
  unsigned day;       // 1 to 31
  unsigned hour, minute, second;

  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// The calendar fields of a count of whole seconds since 1970-01-01 00:00:00 UTC; exact for
// every signed 64-bit count.
CivilTime civilTimeOfSeconds(std::int64_t secondsSince1970);

enum class YearSign {
  kBeforeYearZeroOnly,  // "-0001", "0000", "12345"
  kOutsideFourDigits,   // also "+" before years past 9999, as ISO 8601 writes them: "+12345"
};

// At least four digits, with a minus sign before negative years.
std::string yearDigits(std::int64_t year, YearSign sign);

// Two digits for a value below 100: "07".
std::string twoDigits(unsigned value);

}  // namespace platform
