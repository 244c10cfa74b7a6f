// A gate a child process waits at, opened by the test on an event rather than after a
// while: the child runs `read _ < GATE` and goes on only once the gate is opened. Opening a
// FIFO for writing waits for its reader, so `openOnceReached` lets the child through exactly
// when it has got there, and `openWhen` once an event of the test's own has come as well.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace qztest {

class FifoGate {
 public:
  // Makes the FIFO at `path`, which must not exist.
  explicit FifoGate(std::string path) : path_(std::move(path)) { mkfifo(path_.c_str(), 0600); }
  FifoGate(const FifoGate&) = delete;
  FifoGate& operator=(const FifoGate&) = delete;
  // A gate no child reached is unblocked by opening its other end here.
  ~FifoGate() {
    if (opener_.joinable()) {
      if (!done_) {
        const int unblock = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        opener_.join();
        if (unblock >= 0) close(unblock);
      } else {
        opener_.join();
      }
    }
    unlink(path_.c_str());
  }

  const std::string& path() const { return path_; }

  // Lets the child through once it waits at the gate and `waitUntilReady` (run on the
  // gate's own thread, which takes no signal) has returned.
  void openWhen(std::function<void()> waitUntilReady) {
    opener_ = std::thread([this, waitUntilReady = std::move(waitUntilReady)] {
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (waitUntilReady) waitUntilReady();
      if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, "\n", 1);
        close(fd);
      }
      done_ = true;
    });
  }
  void openOnceReached() { openWhen(nullptr); }

 private:
  std::string path_;
  std::thread opener_;
  std::atomic<bool> done_{false};
};

}  // namespace qztest
