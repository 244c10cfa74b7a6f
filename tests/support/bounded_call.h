// A call run on a thread of its own and waited for a bounded time, so that a test of
// "never blocks" fails instead of hanging. A test whose call has not returned in time
// releases whatever the call may wait on (a FIFO's other end, say) and waits once more.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace qztest {

template <typename Result>
class BoundedCall {
 public:
  explicit BoundedCall(std::function<Result()> call)
      : future_(std::async(std::launch::async, std::move(call))) {}
  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;

  // A call still running would go on using the test's objects once they are gone, so the
  // test program ends here, failing, rather than hang or read freed memory.
  ~BoundedCall() {
    if (future_.valid() &&
        future_.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      std::fputs("a bounded call never returned\n", stderr);
      std::_Exit(EXIT_FAILURE);
    }
  }

  // The result, or nothing when the call has not returned within `limit`.
  std::optional<Result> resultWithin(std::chrono::milliseconds limit) {
    if (future_.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return future_.get();
  }

 private:
  std::future<Result> future_;
};

}  // namespace qztest
