// A date as ISO 8601 with its offset, in the process's time zone ("2026-12-22T16:46:37+01:00")
// or in UTC ("2026-12-22T15:46:37Z"): a form that sorts, and that grep and a filter find as
// typed, unlike the locale's.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The date `secondsSince1970` names. In local time it takes the offset the C library applies
// at that instant; where the C library cannot convert it, the date is written in UTC.
std::string isoDateWithOffset(std::int64_t secondsSince1970, bool utc);

}  // namespace platform
