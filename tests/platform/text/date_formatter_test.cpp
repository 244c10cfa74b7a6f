// The date formatter: styles, the default locale and time zone in force when it is made,
// and the empty text for no date.
#include "platform/text/date_formatter.h"

#include <gtest/gtest.h>

#include "tests/support/icu_defaults.h"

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

}  // namespace
}  // namespace platform
