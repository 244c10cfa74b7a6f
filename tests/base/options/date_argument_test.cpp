// The dates --since and --until take: calendar dates and times, the named days, offsets from
// now, in UTC and in a zone given as a POSIX rule; and what names no date.
#include "base/options/date_argument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

constexpr std::int64_t kDay = 1797897600;          // 2026-12-22 00:00:00 UTC
// 56797 is 15:46:37 in seconds (54000 + 2760 + 37). The extra 100 keep "now" apart from the clock
// times in the cases.
constexpr std::int64_t kNow = kDay + 56797 + 100;  // 2026-12-22 15:48:17 UTC

TEST(DateArgumentTest, EveryFormNamesItsSecond) {
  // Seconds left out count as zero, so 15:46 is 56760. One sign covers every part of an offset:
  // "-1d 12h" goes back 86400 + 43200 = 129600.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"2026-12-22", kDay},
      {"2026-12-22 15:46", kDay + 56760},
      {"2026-12-22 15:46:37", kDay + 56797},
      {"2024-02-29 00:00:01", 1709164801},
      {"15:46:37", kDay + 56797},
      {"now", kNow},
      {"today", kDay},
      {"yesterday", kDay - 86400},
      {"tomorrow", kDay + 86400},
      {"-1h", kNow - 3600},
      {"+15min", kNow + 900},
      {"-30s", kNow - 30},
      {"-1d 12h", kNow - 129600},
      {"-2weeks", kNow - 2 * 604800},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(qz::cli::parseDateArgument(text, kNow, true), expected);
  }
}

TEST(DateArgumentTest, LocalDatesFollowTheZoneOfTheProcessEvenAsAPosixRule) {
  const char* before = std::getenv("TZ");
  // Copied because setenv may invalidate the string that getenv returned.
  const std::string saved = before != nullptr ? before : "";
  // A POSIX rule counts its offset westwards, so -5:30 is a zone ahead of UTC. Its midnight falls
  // 19800 seconds before the UTC one, while "-1h" does not depend on the zone.
  setenv("TZ", "<+0530>-5:30", 1);
  tzset();
  EXPECT_EQ(qz::cli::parseDateArgument("2026-12-22", kNow, false), kDay - 19800);
  EXPECT_EQ(qz::cli::parseDateArgument("today", kNow, false), kDay - 19800);
  EXPECT_EQ(qz::cli::parseDateArgument("-1h", kNow, false), kNow - 3600);
  if (before != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(DateArgumentTest, WhatNamesNoDateGivesNothing) {
  // Days outside the month are refused, not carried over: 2026-02-30 is not March 2. An offset
  // needs both its sign and its unit.
  for (const char* text :
       {"", "soon", "-", "+", "-1", "-1x", "--1h", "2026-13-01", "2026-02-30", "2026-12-32",
        "2026-12-22T15:46", "2026-12-22 15:46:60", "2026-12-22 24:00", "2026-12-22 ", "25:00",
        "2026-1-2", "1h", "-1h ago"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(qz::cli::parseDateArgument(text, kNow, true), std::nullopt);
  }
}

}  // namespace
