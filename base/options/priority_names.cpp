// Priority names and numbers, read by both store tools.
#include "base/options/priority_names.h"

#include <array>
#include <charconv>
#include <utility>

namespace qz::cli {
namespace {

// Turns priority text into syslog numbers. parsePriority splits at the first dot and hands the
// parts to facilityNumber and levelNumber, which both go through numberOf with their own table and
// upper bound. Names are tried before digits and match only in lower case, so "ERR" is refused.
constexpr int kUserFacility = 1;

using Name = std::pair<std::string_view, int>;

constexpr std::array kLevels = {
    Name{"emerg", 0},  Name{"panic", 0}, Name{"alert", 1},   Name{"crit", 2},
    Name{"err", 3},    Name{"error", 3}, Name{"warning", 4}, Name{"warn", 4},
    Name{"notice", 5}, Name{"info", 6},  Name{"debug", 7},
};

// Numbers 12 to 15 have no name here, yet numberOf accepts them as digits because its bound is 23.
constexpr std::array kFacilities = {
    Name{"kern", 0},    Name{"user", 1},     Name{"mail", 2},    Name{"daemon", 3},
    Name{"auth", 4},    Name{"security", 4}, Name{"syslog", 5},  Name{"lpr", 6},
    Name{"news", 7},    Name{"uucp", 8},     Name{"cron", 9},    Name{"authpriv", 10},
    Name{"ftp", 11},    Name{"local0", 16},  Name{"local1", 17}, Name{"local2", 18},
    Name{"local3", 19}, Name{"local4", 20},  Name{"local5", 21}, Name{"local6", 22},
    Name{"local7", 23},
};

template <std::size_t N>
std::optional<int> numberOf(std::string_view text, const std::array<Name, N>& names, int most) {
  for (const auto& [name, number] : names) {
    if (text == name) return number;
  }
  int number = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The end check refuses trailing text such as "3x"; "-1" parses, so it needs the sign test.
  if (text.empty() || problem != std::errc() || end != text.data() + text.size() || number < 0 ||
      number > most) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

std::optional<int> levelNumber(std::string_view text) { return numberOf(text, kLevels, 7); }

std::optional<int> facilityNumber(std::string_view text) { return numberOf(text, kFacilities, 23); }

std::optional<Priority> parsePriority(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    const std::optional<int> level = levelNumber(text);
    if (!level) return std::nullopt;
    return Priority{kUserFacility, *level};
  }
  const std::optional<int> facility = facilityNumber(text.substr(0, dot));
  // "mail.err" gives facility 2 and level 3. A second dot stays in the level part, which then
  // matches nothing, and so does the empty level of "mail.".
  const std::optional<int> level = levelNumber(text.substr(dot + 1));
  if (!facility || !level) return std::nullopt;
  return Priority{*facility, *level};
}

}  // namespace qz::cli
