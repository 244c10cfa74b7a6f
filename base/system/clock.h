// The current time, behind an interface so that tests can fix it.
#pragma once

#include "base/text/date.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual qz::Date now() const = 0;
};

}  // namespace platform
