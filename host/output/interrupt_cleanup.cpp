// One watched name at a time, kept where a signal handler may read it: a fixed buffer and a
// flag, changed only while the three signals are blocked.
#include "host/output/interrupt_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qz {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

char gWatchedName[PATH_MAX + 1];
volatile sig_atomic_t gWatching = 0;

void removeWatchedAndEnd(int signalNumber) {
  if (gWatching != 0) unlink(gWatchedName);
  // The disposition is back to the default (SA_RESETHAND) and the signal not blocked
  // (SA_NODEFER): raising it again ends the process the way it would have ended.
  raise(signalNumber);
}

// Installs the handler for each signal that is not ignored, once.
void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signalNumber : kSignals) {
    struct sigaction previous {};
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = removeWatchedAndEnd;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int other : kSignals) sigaddset(&action.sa_mask, other);
    sigaction(signalNumber, &action, nullptr);
  }
}

// Blocks the three signals for its lifetime, so that the watched name and the file it names
// change together.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : kSignals) sigaddset(&set, signalNumber);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

WatchedTemporaryFile::WatchedTemporaryFile(std::string pattern) : name_(std::move(pattern)) {
  if (name_.size() > PATH_MAX) {
    creationError_ = ENAMETOOLONG;
    return;
  }
  installHandlers();
  const SignalsBlocked blocked;
  fd_ = mkostemp(name_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    creationError_ = errno;
    return;
  }
  created_ = true;
  std::memcpy(gWatchedName, name_.c_str(), name_.size() + 1);
  gWatching = 1;
}

WatchedTemporaryFile::~WatchedTemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!created_ || renamed_) return;
  const SignalsBlocked blocked;
  unlink(name_.c_str());
  gWatching = 0;
}

int WatchedTemporaryFile::close() {
  const int result = ::close(fd_);
  fd_ = -1;
  return result != 0 ? errno : 0;
}

int WatchedTemporaryFile::renameTo(const std::string& path) {
  const SignalsBlocked blocked;
  if (rename(name_.c_str(), path.c_str()) != 0) return errno;
  renamed_ = true;
  gWatching = 0;
  return 0;
}

}  // namespace qz
