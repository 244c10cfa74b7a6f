// The host's two date texts, from the platform's calendar: whole seconds rounded down, and
// nothing for a date beyond about three billion years.
#include "host/render/date_text.h"

#include <cmath>

namespace qz {
namespace {

constexpr double kLargestSeconds = 1e17;  // far inside the 64-bit range of whole seconds

std::optional<std::string> dateText(Date date, const char* dateTimeSeparator, const char* suffix) {
  using platform::twoDigits;
  const std::optional<UtcDateTime> t = utcDateTimeOf(date);
  if (!t) return std::nullopt;
  return platform::yearDigits(t->year, platform::YearSign::kOutsideFourDigits) + "-" +
         twoDigits(t->month) + "-" + twoDigits(t->day) + dateTimeSeparator + twoDigits(t->hour) +
         ":" + twoDigits(t->minute) + ":" + twoDigits(t->second) + suffix;
}

}  // namespace

std::optional<UtcDateTime> utcDateTimeOf(Date date) {
  const double seconds = std::floor(date.secondsSince1970);
  if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestSeconds) return std::nullopt;
  return platform::civilTimeOfSeconds(static_cast<std::int64_t>(seconds));
}

std::optional<std::string> isoDateText(Date date) { return dateText(date, "T", "Z"); }

std::optional<std::string> readableDateText(Date date) { return dateText(date, " ", " UTC"); }

}  // namespace qz
