// The default text form of a date: its calendar date and time of day in UTC, to the whole
// second, followed by the zone offset, always "+0000": "2026-12-22 15:46:37 +0000".
#pragma once

#include "base/text/date.h"
#include "base/text/text.h"

namespace platform {

// Fractions of a second are dropped (the date is rounded down to its second). Years keep at
// least four digits and take a minus sign before the first year of the era; a date that is
// not finite, or lies beyond the signed 64-bit range of seconds, is written as the nearest
// date within that range (NaN as 1970-01-01 00:00:00 +0000).
Text dateDescription(qz::Date date);

}  // namespace platform
