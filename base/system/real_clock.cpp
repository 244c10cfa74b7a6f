// The system clock as seconds since 1970.
#include "base/system/real_clock.h"

#include <chrono>

namespace platform {

qz::Date RealClock::now() const {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return qz::Date{std::chrono::duration<double>(since).count()};
}

}  // namespace platform
