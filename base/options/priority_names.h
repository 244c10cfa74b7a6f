// The syslog priorities the programs take by name or number: the levels (emerg 0 to debug 7) and
// the facilities (kern 0 to local7 23), as the standard logger and log readers name them.
#pragma once

#include <optional>
#include <string_view>

namespace qz::cli {

// A level by name ("err", also the old "error", "warn" and "panic") or number (0 to 7).
std::optional<int> levelNumber(std::string_view text);

// A facility by name ("user", "local3") or number (0 to 23).
std::optional<int> facilityNumber(std::string_view text);

struct Priority {
  int facility;
  int level;
};

// "facility.level" or a level alone (facility user); names or numbers.
std::optional<Priority> parsePriority(std::string_view text);

}  // namespace qz::cli
