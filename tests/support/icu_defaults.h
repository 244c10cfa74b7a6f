// ICU's default locale and time zone set for one test and put back after it, so that date
// texts do not depend on the machine that runs the tests. TZ names the same zone meanwhile,
// so that the C library agrees with ICU whatever TZ the tests were started with.
#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

#include "tests/support/scoped_tz.h"

namespace qztest {

class ScopedIcuDefaults {
 public:
  ScopedIcuDefaults(const char* locale, const char* timeZone)
      : locale_(icu::Locale::getDefault()),
        timeZone_(icu::TimeZone::createDefault()),
        tz_(timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(timeZone));
  }
  ScopedIcuDefaults(const ScopedIcuDefaults&) = delete;
  ScopedIcuDefaults& operator=(const ScopedIcuDefaults&) = delete;
  ~ScopedIcuDefaults() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale_, status);
    icu::TimeZone::adoptDefault(timeZone_.release());
  }

 private:
  icu::Locale locale_;
  std::unique_ptr<icu::TimeZone> timeZone_;
  ScopedTz tz_;
};

}  // namespace qztest
