// The time zone the C library applies for the process (localtime_r after tzset), beside ICU's
// default zone: the two agree when TZ is unset or names a zone of the time zone database, and
// differ when TZ is a POSIX rule ("IST-5:30", "EST5EDT,M3.2.0,M11.1.0", "<-03>3"), a file, or
// empty, which ICU cannot read and replaces with a zone of its own choosing.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Reads TZ again (tzset) and says whether ICU's default zone may differ from the C library's.
bool cLibraryZoneIsBeyondIcu();

// The offset from UTC, in seconds, that the C library applies at the instant; nothing for an
// instant it cannot convert (not finite, or beyond its years).
std::optional<std::int32_t> cLibraryOffsetAt(double secondsSince1970);

}  // namespace platform
