// Reading the date forms of --since and --until.
#include "base/options/date_argument.h"

#include <array>
#include <cctype>
#include <charconv>
#include <ctime>
#include <string>
#include <utility>

namespace qz::cli {
namespace {

// Reads exactly `digits` digits at `at`; nothing when they are not there.
std::optional<int> fixedNumber(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

struct Clock {
  int hour = 0, minute = 0, second = 0;
};

// "HH:MM" or "HH:MM:SS".
std::optional<Clock> clockOf(std::string_view text) {
  if (text.size() != 5 && text.size() != 8) return std::nullopt;
  const auto hour = fixedNumber(text, 0, 2);
  const auto minute = fixedNumber(text, 3, 2);
  const auto second = text.size() == 8 ? fixedNumber(text, 6, 2) : std::optional<int>(0);
  if (!hour || !minute || !second || text[2] != ':' || (text.size() == 8 && text[5] != ':') ||
      *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  return Clock{*hour, *minute, *second};
}

// The moment of a calendar date and clock time; nothing for a day the month lacks. Through
// the C library (mktime, timegm), not the report's calendar: a local date needs the zone's
// own rules for its offset and daylight saving, which only the C library applies, and UTC
// takes the same path so both read alike.
std::optional<std::int64_t> momentOf(int year, int month, int day, Clock clock, bool utc) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = clock.hour;
  parts.tm_min = clock.minute;
  parts.tm_sec = clock.second;
  parts.tm_isdst = -1;
  const std::time_t moment = utc ? timegm(&parts) : std::mktime(&parts);
  // Normalising moves a day the month lacks (02-30) into the next month: refuse it.
  if (parts.tm_year != year - 1900 || parts.tm_mon != month - 1 || parts.tm_mday != day) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(moment);
}

// The calendar date of `moment`, moved by `days`, at `clock`.
std::optional<std::int64_t> dayOf(std::int64_t moment, int days, Clock clock, bool utc) {
  const auto seconds = static_cast<std::time_t>(moment);
  std::tm parts{};
  if ((utc ? gmtime_r(&seconds, &parts) : localtime_r(&seconds, &parts)) == nullptr) {
    return std::nullopt;
  }
  parts.tm_mday += days;
  parts.tm_hour = clock.hour;
  parts.tm_min = clock.minute;
  parts.tm_sec = clock.second;
  parts.tm_isdst = -1;
  return static_cast<std::int64_t>(utc ? timegm(&parts) : std::mktime(&parts));
}

// "YYYY-MM-DD", optionally followed by a space and a clock time.
std::optional<std::int64_t> calendarDate(std::string_view text, bool utc) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = fixedNumber(text, 0, 4);
  const auto month = fixedNumber(text, 5, 2);
  const auto day = fixedNumber(text, 8, 2);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
    return std::nullopt;
  }
  Clock clock;
  if (text.size() > 10) {
    if (text[10] != ' ') return std::nullopt;
    const std::optional<Clock> given = clockOf(text.substr(11));
    if (!given) return std::nullopt;
    clock = *given;
  }
  return momentOf(*year, *month, *day, clock, utc);
}

constexpr std::array<std::pair<std::string_view, std::int64_t>, 17> kUnits = {{
    {"s", 1},
    {"sec", 1},
    {"second", 1},
    {"seconds", 1},
    {"m", 60},
    {"min", 60},
    {"minute", 60},
    {"minutes", 60},
    {"h", 3600},
    {"hour", 3600},
    {"hours", 3600},
    {"d", 86400},
    {"day", 86400},
    {"days", 86400},
    {"w", 604800},
    {"week", 604800},
    {"weeks", 604800},
}};

// "+15min", "-1h", "-1d 12h": a sign, then numbers each followed by a unit.
std::optional<std::int64_t> offset(std::string_view text, std::int64_t now) {
  if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  const std::int64_t sign = text[0] == '-' ? -1 : 1;
  std::int64_t total = 0;
  std::size_t at = 1;
  bool any = false;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
    std::int64_t number = 0;
    const auto [end, problem] =
        std::from_chars(text.data() + at, text.data() + text.size(), number);
    if (problem != std::errc() || number > 100000000) return std::nullopt;
    at = static_cast<std::size_t>(end - text.data());
    std::size_t unitEnd = at;
    while (unitEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[unitEnd]))) {
      ++unitEnd;
    }
    const std::string_view unit = text.substr(at, unitEnd - at);
    std::int64_t scale = 0;
    for (const auto& [name, seconds] : kUnits) {
      if (unit == name) scale = seconds;
    }
    if (scale == 0) return std::nullopt;
    total += number * scale;
    at = unitEnd;
    any = true;
  }
  if (!any) return std::nullopt;
  return now + sign * total;
}

}  // namespace

std::optional<std::int64_t> parseDateArgument(std::string_view text, std::int64_t now, bool utc) {
  if (text == "now") return now;
  if (text == "today") return dayOf(now, 0, {}, utc);
  if (text == "yesterday") return dayOf(now, -1, {}, utc);
  if (text == "tomorrow") return dayOf(now, 1, {}, utc);
  if (std::optional<std::int64_t> moment = offset(text, now)) return moment;
  if (std::optional<Clock> clock = clockOf(text)) return dayOf(now, 0, *clock, utc);
  return calendarDate(text, utc);
}

}  // namespace qz::cli
