// The date formatter over ICU's date format, in the C library's zone where ICU cannot name it.
#include "base/text/date_formatter.h"

#include <cstdio>
#include <cstdlib>

#include "base/text/c_library_zone.h"
#include "base/text/icu_library.h"

namespace platform {
namespace {

UDateFormatStyle icuStyle(DateFormatStyle style) {
  switch (style) {
    case DateFormatStyle::kNone:
      return UDAT_NONE;
    case DateFormatStyle::kShort:
      return UDAT_SHORT;
    case DateFormatStyle::kMedium:
      return UDAT_MEDIUM;
    case DateFormatStyle::kLong:
      return UDAT_LONG;
    case DateFormatStyle::kFull:
      return UDAT_FULL;
  }
  return UDAT_NONE;
}

// The custom id of a zone of one fixed offset, "GMT+05:30" (seconds where there are any),
// which ICU makes into a zone of that offset and which the long formats show as the offset.
Text fixedZoneId(std::int32_t offsetSeconds) {
  const std::int32_t magnitude = std::abs(offsetSeconds);
  char id[32];
  if (magnitude % 60 != 0) {
    std::snprintf(id, sizeof id, "GMT%c%02d:%02d:%02d", offsetSeconds < 0 ? '-' : '+',
                  magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
  } else {
    std::snprintf(id, sizeof id, "GMT%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60);
  }
  Text text;
  for (const char* c = id; *c != 0; ++c) text += static_cast<char16_t>(*c);
  return text;
}

}  // namespace

DateFormatter::DateFormatter(DateFormatStyle dateStyle, DateFormatStyle timeStyle) {
  const IcuFunctions* icu = icuFunctions();
  if (icu == nullptr) return;
  // The default locale and zone, as a date-time instance of the styles makes them.
  UErrorCode status = U_ZERO_ERROR;
  UDateFormat* format = icu->openFormat(icuStyle(timeStyle), icuStyle(dateStyle), nullptr, nullptr,
                                        -1, nullptr, -1, &status);
  if (U_FAILURE(status)) {
    if (format != nullptr) icu->closeFormat(format);
    return;
  }
  format_ = format;
  followsCLibrary_ = cLibraryZoneIsBeyondIcu();
}

DateFormatter::~DateFormatter() {
  if (format_ != nullptr) icuFunctions()->closeFormat(static_cast<UDateFormat*>(format_));
}

Text DateFormatter::format(std::optional<qz::Date> date) const {
  if (!date || format_ == nullptr) return Text();
  if (followsCLibrary_) followCLibraryZone(*date);
  const IcuFunctions& icu = *icuFunctions();
  auto* format = static_cast<UDateFormat*>(format_);
  const UDate instant = date->secondsSince1970 * 1000.0;
  UChar room[64];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length = icu.format(format, instant, room, 64, nullptr, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    Text text(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    icu.format(format, instant, reinterpret_cast<UChar*>(text.data()), length, nullptr, &status);
    return U_FAILURE(status) ? Text() : text;
  }
  if (U_FAILURE(status)) return Text();
  return Text(reinterpret_cast<const char16_t*>(room), static_cast<std::size_t>(length));
}

void DateFormatter::followCLibraryZone(qz::Date date) const {
  // An instant the C library cannot convert keeps the zone of the date before it (UTC first).
  const std::int32_t offset = cLibraryOffsetAt(date.secondsSince1970).value_or(offset_.value_or(0));
  if (offset_ == offset) return;
  // The format's own calendar, in the fixed zone.
  const IcuFunctions& icu = *icuFunctions();
  auto* format = static_cast<UDateFormat*>(format_);
  UErrorCode status = U_ZERO_ERROR;
  UCalendar* calendar = icu.cloneCalendar(icu.calendarOf(format), &status);
  if (U_FAILURE(status)) return;
  const Text id = fixedZoneId(offset);
  icu.setTimeZone(calendar, reinterpret_cast<const UChar*>(id.data()),
                  static_cast<std::int32_t>(id.size()), &status);
  if (U_SUCCESS(status)) {
    icu.setCalendar(format, calendar);
    offset_ = offset;
  }
  icu.closeCalendar(calendar);
}

}  // namespace platform
