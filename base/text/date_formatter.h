// The platform's date formatter: dates as text in the current default locale and the time
// zone the C library applies for the process, in the styles the platform numbers 0 (none) to
// 4 (full).
#pragma once

#include <cstdint>
#include <optional>

#include "base/text/date.h"
#include "base/text/text.h"

namespace platform {

enum class DateFormatStyle { kNone = 0, kShort = 1, kMedium = 2, kLong = 3, kFull = 4 };

class DateFormatter {
 public:
  // Takes the locale and time zone in force now; later changes do not reach it. The zone is
  // ICU's default where TZ is unset or names a zone of the database; where TZ is a rule ICU
  // cannot read, each date takes the offset the C library gives it at its instant. The
  // first formatter a process makes loads ICU.
  DateFormatter(DateFormatStyle dateStyle, DateFormatStyle timeStyle);
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;
  ~DateFormatter();

  // The text of the date. No date, or a formatter the locale data could not make (or a
  // process without ICU's libraries), gives the empty text.
  Text format(std::optional<qz::Date> date) const;

 private:
  // Gives the format a fixed zone of the C library's offset at the date, when it changes.
  void followCLibraryZone(qz::Date date) const;

  void* format_ = nullptr;  // ICU's UDateFormat
  bool followsCLibrary_ = false;
  mutable std::optional<std::int32_t> offset_;  // of the fixed zone the format has now
};

}  // namespace platform
