// Dates as the host writes them, always in UTC so that a report reads the same wherever it
// is made: "2026-12-22T15:46:37Z" in JSON, "2026-12-22 15:46:37 UTC" in the text format.
// Fractions of a second are dropped (the time is rounded down to its whole second).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/text/civil_calendar.h"
#include "base/text/date.h"

namespace qz {

using UtcDateTime = platform::CivilTime;

// Nothing for a date that is not finite or lies beyond about three billion years.
std::optional<UtcDateTime> utcDateTimeOf(Date date);

std::optional<std::string> isoDateText(Date date);
std::optional<std::string> readableDateText(Date date);

}  // namespace qz
