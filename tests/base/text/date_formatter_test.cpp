// The date formatter: styles, the default locale and time zone in force when it is made,
// the C library's zone where TZ is a rule ICU cannot read, and the empty text for no date.
#include "base/text/date_formatter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/icu_defaults.h"
#include "tests/support/scoped_tz.h"

namespace platform {
namespace {

constexpr qz::Date kDate{1797954397};  // 2026-12-22 15:46:37 UTC

TEST(DateFormatterTest, FormatsInTheDefaultLocaleAndTimeZone) {
  struct Case {
    const char* locale;
    const char* zone;
    DateFormatStyle date;
    DateFormatStyle time;
    qz::Date when;
    Text expected;
  };
  const Case cases[] = {
      // U+202F (narrow no-break space) stands before the day period in this locale's data.
      {"en_US", "UTC", DateFormatStyle::kMedium, DateFormatStyle::kMedium, kDate,
       u"Dec 22, 2026, 3:46:37\u202FPM"},
      {"de_DE", "Europe/Berlin", DateFormatStyle::kMedium, DateFormatStyle::kMedium, kDate,
       u"22.12.2026, 16:46:37"},
      {"en_US", "UTC", DateFormatStyle::kShort, DateFormatStyle::kNone, kDate, u"12/22/26"},
      {"de_DE", "UTC", DateFormatStyle::kMedium, DateFormatStyle::kMedium, qz::Date{0},
       u"01.01.1970, 00:00:00"},
      {"de_DE", "UTC", DateFormatStyle::kMedium, DateFormatStyle::kMedium, qz::Date{-1},
       u"31.12.1969, 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.zone);
    qztest::ScopedIcuDefaults defaults(c.locale, c.zone);
    EXPECT_EQ(DateFormatter(c.date, c.time).format(c.when), c.expected);
  }
}

TEST(DateFormatterTest, KeepsTheDefaultsOfItsMakingAndGivesNoDateTheEmptyText) {
  std::optional<DateFormatter> formatter;
  {
    qztest::ScopedIcuDefaults defaults("de_DE", "UTC");
    formatter.emplace(DateFormatStyle::kMedium, DateFormatStyle::kMedium);
  }
  qztest::ScopedIcuDefaults other("en_US", "America/New_York");
  EXPECT_EQ(formatter->format(kDate), u"22.12.2026, 15:46:37");
  EXPECT_EQ(formatter->format(std::nullopt), u"");
}

TEST(DateFormatterTest, ATzRuleThatIcuCannotReadGivesTheCLibrarysZone) {
  // 2026-03-08 07:00:00 and 2026-11-01 06:00:00 UTC: daylight time begins and ends in the
  // rule's zone.
  constexpr double kSpringForward = 1772953200;
  constexpr double kFallBack = 1793512800;
  const char* const kUsRule = "EST5EDT,M3.2.0,M11.1.0";
  struct Case {
    const char* tz;
    double when;
    Text expected;
  };
  const Case cases[] = {
      {"IST-5:30", 1797954397, u"22.12.2026, 21:16:37"},
      {"<-03>3", 1797954397, u"22.12.2026, 12:46:37"},
      {"JST-9", 1797954397, u"23.12.2026, 00:46:37"},
      {kUsRule, 1797954397, u"22.12.2026, 10:46:37"},
      {kUsRule, kSpringForward - 1, u"08.03.2026, 01:59:59"},
      {kUsRule, kSpringForward, u"08.03.2026, 03:00:00"},
      {kUsRule, kFallBack - 1, u"01.11.2026, 01:59:59"},
      {kUsRule, kFallBack, u"01.11.2026, 01:00:00"},
      {kUsRule, kFallBack + 0.5, u"01.11.2026, 01:00:00"},
      // An empty TZ is UTC to the C library.
      {"", 1797954397, u"22.12.2026, 15:46:37"},
      // ICU reads "GMT+5" as five hours east; the POSIX rule means five hours west.
      {"GMT+5", 1797954397, u"22.12.2026, 10:46:37"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " at " + std::to_string(c.when));
    // ICU's default zone stands for the one it would choose instead.
    qztest::ScopedIcuDefaults defaults("de_DE", "Europe/Berlin");
    const qztest::ScopedTz tz(c.tz);
    EXPECT_EQ(
        DateFormatter(DateFormatStyle::kMedium, DateFormatStyle::kMedium).format(qz::Date{c.when}),
        c.expected);
  }
}

TEST(DateFormatterTest, AZoneThatIcuNamesKeepsIcusDefaultAndItsNames) {
  const struct {
    const char* tz;
    Text expected;
  } cases[] = {
      {"Asia/Kolkata", u"9:16:37\u202FPM India Standard Time"},
      {":Asia/Kolkata", u"9:16:37\u202FPM India Standard Time"},
      {nullptr, u"9:16:37\u202FPM India Standard Time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz != nullptr ? c.tz : "unset");
    qztest::ScopedIcuDefaults defaults("en_US", "Asia/Kolkata");
    const qztest::ScopedTz tz(c.tz);
    EXPECT_EQ(DateFormatter(DateFormatStyle::kNone, DateFormatStyle::kFull).format(kDate),
              c.expected);
  }
}

TEST(DateFormatterTest, TheCLibrarysZoneIsShownAsItsOffset) {
  qztest::ScopedIcuDefaults defaults("en_US", "Europe/Berlin");
  const qztest::ScopedTz tz("IST-5:30");
  EXPECT_EQ(DateFormatter(DateFormatStyle::kNone, DateFormatStyle::kLong).format(kDate),
            u"9:16:37\u202FPM GMT+5:30");
}

}  // namespace
}  // namespace platform
