// The system clock.
#pragma once

#include "base/system/clock.h"

namespace platform {

class RealClock : public Clock {
 public:
  qz::Date now() const override;
};

}  // namespace platform
