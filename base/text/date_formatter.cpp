// The date formatter over ICU's DateFormat, in the C library's zone where ICU cannot name it.
#include "base/text/date_formatter.h"

#include <unicode/datefmt.h>
#include <unicode/simpletz.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>

#include "base/text/c_library_zone.h"

namespace platform {
namespace {

icu::DateFormat::EStyle icuStyle(DateFormatStyle style) {
  switch (style) {
    case DateFormatStyle::kNone:
      return icu::DateFormat::kNone;
    case DateFormatStyle::kShort:
      return icu::DateFormat::kShort;
    case DateFormatStyle::kMedium:
      return icu::DateFormat::kMedium;
    case DateFormatStyle::kLong:
      return icu::DateFormat::kLong;
    case DateFormatStyle::kFull:
      return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

// A zone of one fixed offset, named in the custom form "GMT+05:30" (seconds where there are
// any), which the long formats show as the offset itself.
icu::SimpleTimeZone* fixedZone(std::int32_t offsetSeconds) {
  const std::int32_t magnitude = std::abs(offsetSeconds);
  char id[32];
  if (magnitude % 60 != 0) {
    std::snprintf(id, sizeof id, "GMT%c%02d:%02d:%02d", offsetSeconds < 0 ? '-' : '+',
                  magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
  } else {
    std::snprintf(id, sizeof id, "GMT%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60);
  }
  return new icu::SimpleTimeZone(offsetSeconds * 1000, icu::UnicodeString(id, -1, US_INV));
}

}  // namespace

DateFormatter::DateFormatter(DateFormatStyle dateStyle, DateFormatStyle timeStyle)
    : format_(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle))),
      followsCLibrary_(cLibraryZoneIsBeyondIcu()) {}

DateFormatter::~DateFormatter() = default;

Text DateFormatter::format(std::optional<qz::Date> date) const {
  if (!date || format_ == nullptr) return Text();
  if (followsCLibrary_) followCLibraryZone(*date);
  icu::UnicodeString text;
  format_->format(date->secondsSince1970 * 1000.0, text);
  return Text(reinterpret_cast<const char16_t*>(text.getBuffer()),
              static_cast<std::size_t>(text.length()));
}

void DateFormatter::followCLibraryZone(qz::Date date) const {
  // An instant the C library cannot convert keeps the zone of the date before it (UTC first).
  const std::int32_t offset = cLibraryOffsetAt(date.secondsSince1970).value_or(offset_.value_or(0));
  if (offset_ == offset) return;
  format_->adoptTimeZone(fixedZone(offset));
  offset_ = offset;
}

}  // namespace platform
