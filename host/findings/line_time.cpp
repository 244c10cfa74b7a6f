// Reads only the first few bytes of a line: a time is at its start or not at all.
#include "host/findings/line_time.h"

#include <array>

namespace findings {
namespace {

// Recognises a time at the start of a line and turns it into whole seconds tagged with a scale.
// lineTime tries the ISO date, then the month name, then the bracketed seconds since boot, and
// gives nothing when none fits. The first two read fixed columns through digitsAt and clockAt,
// while the last reads a run of digits of varying length. Each scale has its own zero, so seconds
// are comparable only within one scale.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(int year, int month, int day) {
  // January and February count as the last months of the year before, which puts a leap day at the
  // year's end.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = static_cast<int>(year - era * 400);
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 1970-01-01 the era is 4 and dayOfEra 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

std::optional<std::int64_t> clockAt(std::string_view text, std::size_t at) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The length is checked before the separators are indexed. Second 60 admits a leap second, so
  // 23:59:60 gives 86400.
  if (!digitsAt(text, at, 2, hour) || text.size() < at + 8 || text[at + 2] != ':' ||
      !digitsAt(text, at + 3, 2, minute) || text[at + 5] != ':' ||
      !digitsAt(text, at + 6, 2, second) || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  return hour * 3600 + minute * 60 + second;
}

std::optional<LineTime> isoTime(std::string_view line) {
  int year = 0;
  int month = 0;
  int day = 0;
  // 19 is the length of "2026-12-24T13:02:11"; a fraction or offset after it is not read.
  if (!digitsAt(line, 0, 4, year) || line.size() < 19 || line[4] != '-' ||
      !digitsAt(line, 5, 2, month) || line[7] != '-' || !digitsAt(line, 8, 2, day) ||
      (line[10] != 'T' && line[10] != ' ') || month < 1 || month > 12 || day < 1 || day > 31) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> clock = clockAt(line, 11);
  if (!clock) return std::nullopt;
  return LineTime{TimeScale::kCalendar, daysFromCivil(year, month, day) * 86400 + *clock};
}

std::optional<LineTime> yearlessTime(std::string_view line) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr std::array<int, 12> kDaysBefore = {0,   31,  59,  90,  120, 151,
                                                      181, 212, 243, 273, 304, 334};
  if (line.size() < 15 || line[3] != ' ') return std::nullopt;
  for (std::size_t m = 0; m < kMonths.size(); ++m) {
    if (line.substr(0, 3) != kMonths[m]) continue;
    int day = 0;
    // A one-digit day is padded with a space ("Dec  4"), so the clock starts at column 7 either
    // way.
    const bool padded = line[4] == ' ';
    if (!digitsAt(line, padded ? 5 : 4, padded ? 1 : 2, day) || day < 1 || day > 31 ||
        line[6] != ' ') {
      return std::nullopt;
    }
    const std::optional<std::int64_t> clock = clockAt(line, 7);
    if (!clock) return std::nullopt;
    // "Dec 24 13:02:11" gives (334 + 24 - 1) * 86400 + 46931 = 30891731.
    return LineTime{TimeScale::kYearless,
                    (kDaysBefore[m] + day - 1) * std::int64_t{86400} + *clock};
  }
  return std::nullopt;
}

std::optional<LineTime> sinceBootTime(std::string_view line) {
  if (line.empty() || line[0] != '[') return std::nullopt;
  std::size_t at = 1;
  while (at < line.size() && line[at] == ' ') ++at;
  std::int64_t seconds = 0;
  const std::size_t digitsBegin = at;
  // Twelve digits at most keep the sum far from overflow; a thirteenth stops the loop and fails
  // the test for '.' below.
  while (at < line.size() && at - digitsBegin < 12 && line[at] >= '0' && line[at] <= '9') {
    seconds = seconds * 10 + (line[at++] - '0');
  }
  // The point is required, so a bracketed whole number such as "[88]" is not taken for a time.
  if (at == digitsBegin || at >= line.size() || line[at] != '.') return std::nullopt;
  return LineTime{TimeScale::kSinceBoot, seconds};
}

}  // namespace

std::optional<LineTime> lineTime(std::string_view line) {
  if (std::optional<LineTime> time = isoTime(line)) return time;
  if (std::optional<LineTime> time = yearlessTime(line)) return time;
  return sinceBootTime(line);
}

}  // namespace findings
