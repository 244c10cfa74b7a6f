// The calendar of the instant moved by the zone's offset, and the offset written as +HH:MM.
#include "base/text/iso_date_text.h"

#include <cstdlib>
#include <limits>
#include <optional>

#include "base/text/c_library_zone.h"
#include "base/text/civil_calendar.h"

namespace platform {

std::string isoDateWithOffset(std::int64_t secondsSince1970, bool utc) {
  std::optional<std::int32_t> offset;
  if (!utc) offset = cLibraryOffsetAt(static_cast<double>(secondsSince1970));
  constexpr std::int64_t kDay = 86400;
  // Far beyond the calendar's years a shift would overflow: such a date stays in UTC.
  if (offset && (secondsSince1970 > std::numeric_limits<std::int64_t>::max() - kDay ||
                 secondsSince1970 < std::numeric_limits<std::int64_t>::min() + kDay)) {
    offset.reset();
  }
  const std::int32_t shift = offset.value_or(0);
  const CivilTime time = civilTimeOfSeconds(secondsSince1970 + shift);
  std::string text = yearDigits(time.year, YearSign::kOutsideFourDigits) + "-" +
                     twoDigits(time.month) + "-" + twoDigits(time.day) + "T" +
                     twoDigits(time.hour) + ":" + twoDigits(time.minute) + ":" +
                     twoDigits(time.second);
  if (!offset) return text + "Z";
  const auto magnitude = static_cast<unsigned>(std::abs(shift));
  text += shift < 0 ? "-" : "+";
  text += twoDigits(magnitude / 3600) + ":" + twoDigits(magnitude / 60 % 60);
  return text;
}

}  // namespace platform
