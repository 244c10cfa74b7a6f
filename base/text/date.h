// A point in time, counted in seconds since 1970-01-01 00:00:00 UTC.
#pragma once

#include <compare>

namespace qz {

struct Date {
  double secondsSince1970 = 0;

  friend auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace qz
