// TZ set (or unset, for nullptr) for one test and put back after it, with the C library told
// each time (tzset), so that localtime_r follows it at once.
#pragma once

#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>

namespace qztest {

class ScopedTz {
 public:
  explicit ScopedTz(const char* value) {
    if (const char* old = getenv("TZ")) previous_ = old;
    set(value);
  }
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;
  ~ScopedTz() { set(previous_ ? previous_->c_str() : nullptr); }

 private:
  static void set(const char* value) {
    if (value != nullptr) {
      setenv("TZ", value, 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  std::optional<std::string> previous_;  // TZ before, if it was set
};

}  // namespace qztest
