// The time at the start of a log line, for rules that count bursts: seconds on a scale of
// the line's own form, so that two lines of one form in one text can be compared.
//
//   "2026-12-24T13:02:11.52+00:00 host sshd[88]: ..."   ISO 8601 (also with a space)
//   "Dec 24 13:02:11 host sshd[88]: ..."                 the classic system log form
//   "[ 8123.004512] ata2: ..."                           the kernel's seconds since boot
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace findings {

enum class TimeScale { kCalendar, kYearless, kSinceBoot };

struct LineTime {
  TimeScale scale;
  std::int64_t seconds;

  friend bool operator==(const LineTime&, const LineTime&) = default;
};

std::optional<LineTime> lineTime(std::string_view line);

}  // namespace findings
