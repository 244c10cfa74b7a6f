// The platform's date formatter: dates as text in the current default locale and time
// zone, in the styles the platform numbers 0 (none) to 4 (full).
#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <optional>

#include "platform/qzsupport/date.h"
#include "platform/text/text.h"

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace platform {

enum class DateFormatStyle { kNone = 0, kShort = 1, kMedium = 2, kLong = 3, kFull = 4 };

class DateFormatter {
 public:
  // Takes the locale and time zone in force now; later changes do not reach it.
  DateFormatter(DateFormatStyle dateStyle, DateFormatStyle timeStyle);
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;
  ~DateFormatter();

  // The text of the date. No date, or a formatter the locale data could not make, gives
  // the empty text.
  Text format(std::optional<qz::Date> date) const;

 private:
  std::unique_ptr<icu::DateFormat> format_;
};

}  // namespace platform
