// The time limit of one search, looked at only once per so many examined messages so that
// the clock costs nothing next to the reading.
#pragma once

#include <chrono>
#include <cstdint>

namespace vek {

class SearchDeadline {
 public:
  // 0 seconds: no limit.
  explicit SearchDeadline(std::uint32_t seconds)
      : limited_(seconds != 0),
        deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}

  // Whether the limit has passed, given how many messages the search has examined so far.
  bool passed(std::uint64_t examined) const {
    return limited_ && examined % kMessagesPerClockLook == 0 &&
           std::chrono::steady_clock::now() >= deadline_;
  }

 private:
  static constexpr std::uint64_t kMessagesPerClockLook = 64;

  bool limited_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace vek
