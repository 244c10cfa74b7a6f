// The date formatter over ICU's DateFormat.
#include "platform/text/date_formatter.h"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

namespace platform {
namespace {

// Builds one ICU formatter from a date style and a time style and uses it for each date it is
// given. The styles are translated by name, because ICU numbers its own differently.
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

}  // namespace

DateFormatter::DateFormatter(DateFormatStyle dateStyle, DateFormatStyle timeStyle)
    : format_(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle))) {}

// Defined where DateFormat is a complete type, since unique_ptr cannot delete one that is only
// forward declared.
DateFormatter::~DateFormatter() = default;

Text DateFormatter::format(std::optional<qz::Date> date) const {
  if (!date || format_ == nullptr) return Text();
  icu::UnicodeString text;
  // ICU counts milliseconds since 1970, so 1.5 seconds goes in as 1500.0.
  format_->format(date->secondsSince1970 * 1000.0, text);
  return Text(reinterpret_cast<const char16_t*>(text.getBuffer()),
              static_cast<std::size_t>(text.length()));
}

}  // namespace platform
