// inotify for the changes, a signalfd for the stop signals, and poll over both.
#include "base/system/change_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr uint32_t kChanges =
    IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE;

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Blocks the stop signals and gives the mask as it was.
sigset_t blockStopSignals() {
  const sigset_t set = stopSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &set, &previous);
  return previous;
}

int stopSignalDescriptor() {
  const sigset_t set = stopSignals();
  return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

}  // namespace

ChangeWatch::ChangeWatch()
    : previousMask_(blockStopSignals()),
      changes_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      stops_(stopSignalDescriptor()) {}

ChangeWatch::~ChangeWatch() { sigprocmask(SIG_SETMASK, &previousMask_, nullptr); }

bool ChangeWatch::watch(const std::string& directory) {
  return inotify_add_watch(changes_.get(), directory.c_str(), kChanges | IN_ONLYDIR) >= 0;
}

ChangeWatch::Event ChangeWatch::wait() {
  pollfd fds[2] = {{stops_.get(), POLLIN, 0}, {changes_.get(), POLLIN, 0}};
  while (poll(fds, 2, -1) < 0) {
    if (errno != EINTR) return Event::kFailed;
  }
  if (fds[0].revents != 0) {
    // Taken here, so that the signal is not delivered again once the mask is put back.
    signalfd_siginfo taken;
    while (read(stops_.get(), &taken, sizeof taken) > 0) {
    }
    return Event::kStopped;
  }
  if ((fds[1].revents & POLLIN) == 0) return Event::kFailed;
  // Take every queued event: the caller looks at the store once for all of them.
  alignas(inotify_event) char buffer[16384];
  while (read(changes_.get(), buffer, sizeof buffer) > 0) {
  }
  return Event::kChanged;
}

}  // namespace platform
