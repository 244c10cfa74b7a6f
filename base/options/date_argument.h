// The dates --since and --until take: "YYYY-MM-DD [HH:MM[:SS]]", "HH:MM[:SS]" (today),
// "now", "today", "yesterday", "tomorrow", and offsets from now such as "-1h", "+15min" or
// "-1d 12h". Dates are in the local time zone of the process, or in UTC when asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qz::cli {

// Seconds since 1970 that `text` names, with `now` as the present; nothing when it names no
// date.
std::optional<std::int64_t> parseDateArgument(std::string_view text, std::int64_t now, bool utc);

}  // namespace qz::cli
