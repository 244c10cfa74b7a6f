// Child processes through posix_spawn: no shell and no search path, standard output on a
// pipe whose read end the host drains into the caller's sink, and no descriptor of the host
// but 0, 1 and 2 reaching the child. Every child started is reaped on every path. A run with
// a time limit puts the child in a process group of its own, drains with poll until the
// deadline, and kills the whole group when the deadline comes first.
#include "base/system/posix_process_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <utility>

#include "base/system/file_descriptor.h"
#include "base/system/protected_links.h"

extern char** environ;

namespace platform {
namespace {

// A larger pipe lets the child write on while the host is busy, with fewer switches between
// them; where the system refuses, the default pipe serves.
constexpr int kPipeSize = 1024 * 1024;

struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

// Both ends close on exec: even when they take the place of a standard stream that the
// host has closed, the child gets only the copy made onto its standard output.
std::optional<Pipe> makeOutputPipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  fcntl(fds[0], F_SETPIPE_SZ, kPipeSize);
  return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

std::string rootedPath(const std::string& root, const std::string& path) {
  if (root.empty() || root == "/") return path;
  return root + path;
}

bool holdsNul(const std::string& s) { return s.find('\0') != std::string::npos; }

ProcessOutcome outcomeOf(int status) {
  if (WIFSIGNALED(status)) return {ProcessOutcome::Kind::kKilledBySignal, WTERMSIG(status)};
  return {ProcessOutcome::Kind::kExited, WEXITSTATUS(status)};
}

// Waits for the child to end; nothing when its status cannot be had (for instance when the
// host has SIGCHLD ignored and the kernel reaps children itself).
std::optional<ProcessOutcome> waitForEnd(pid_t pid) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) return outcomeOf(status);
    if (errno != EINTR) return std::nullopt;
  }
}

// A started child and the read end of its output pipe. Ending early still reaps the child,
// after closing the pipe, so that a child still writing sees EPIPE instead of blocking on a
// full pipe that nobody drains.
class RunningChild {
 public:
  RunningChild(pid_t pid, FileDescriptor& output) : pid_(pid), output_(output) {}
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  ~RunningChild() {
    output_.reset();
    if (pid_ > 0) waitForEnd(pid_);
  }

  int output() const { return output_.get(); }
  // The child was reaped elsewhere: nothing is left to wait for.
  void release() {
    output_.reset();
    pid_ = -1;
  }
  // Closes the pipe and waits for the end (call after the drain).
  std::optional<ProcessOutcome> wait() {
    output_.reset();
    const pid_t pid = pid_;
    pid_ = -1;
    return waitForEnd(pid);
  }

 private:
  pid_t pid_;
  FileDescriptor& output_;
};

using Deadline = std::chrono::steady_clock::time_point;

enum class DrainEnd { kEnded, kFailed, kTimedOut };

// Waits until `fd` can be read or the deadline passes; false when it passed.
bool readableBefore(int fd, Deadline deadline) {
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{fd, POLLIN, 0};
    const int ready =
        poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the read that follows reports the error
  }
}

// No deadline: a drain or a wait as long as the child takes.
constexpr Deadline kNoDeadline = Deadline::max();

// Reads `fd` to its end straight into `out`, or until `deadline`.
DrainEnd drainUntil(int fd, OutputSink& out, Deadline deadline) {
  for (;;) {
    const std::span<char> room = out.room();
    if (room.empty()) return DrainEnd::kFailed;
    if (deadline != kNoDeadline && !readableBefore(fd, deadline)) return DrainEnd::kTimedOut;
    const ssize_t got = read(fd, room.data(), room.size());
    if (got > 0) {
      out.commit(static_cast<std::size_t>(got));
    } else if (got == 0) {
      return DrainEnd::kEnded;
    } else if (errno != EINTR) {
      return DrainEnd::kFailed;
    }
  }
}

// Waits for the child, polling, until the deadline; nothing when the deadline came first
// (the child is then still running) or its status cannot be had.
std::optional<ProcessOutcome> waitUntil(pid_t pid, Deadline deadline, bool& timedOut) {
  constexpr auto kPollInterval = std::chrono::milliseconds(5);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return outcomeOf(status);
    if (done < 0 && errno != EINTR) return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      timedOut = true;
      return std::nullopt;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kPollInterval, deadline - now));
  }
}

// Spawn settings: standard output onto the pipe, every descriptor from 3 up closed (also
// those the host opened without close-on-exec), and the signal mask and dispositions reset
// so that the child does not inherit what the host blocks or ignores.
class SpawnSettings {
 public:
  SpawnSettings() {
    actionsMade_ = posix_spawn_file_actions_init(&actions_) == 0;
    attributesMade_ = posix_spawnattr_init(&attributes_) == 0;
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  ~SpawnSettings() {
    if (attributesMade_) posix_spawnattr_destroy(&attributes_);
    if (actionsMade_) posix_spawn_file_actions_destroy(&actions_);
  }

  // `ownGroup`: the child leads a new process group, so that it can be killed with everything
  // it started.
  bool configure(int outputFd, bool ownGroup) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    return actionsMade_ && attributesMade_ &&
           posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0 &&
           posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
           (!ownGroup || posix_spawnattr_setpgroup(&attributes_, 0) == 0) &&
           posix_spawnattr_setflags(
               &attributes_, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                (ownGroup ? POSIX_SPAWN_SETPGROUP : 0))) == 0;
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
  bool actionsMade_ = false;
  bool attributesMade_ = false;
};

// Starts the child; nothing when it cannot be started. glibc reports a failed exec as the
// result of posix_spawn and has reaped that child by then.
std::optional<pid_t> spawn(const std::string& path, const std::string& argv0,
                           const std::vector<std::string>& arguments, int outputFd, bool ownGroup) {
  SpawnSettings settings;
  if (!settings.configure(outputFd, ownGroup)) return std::nullopt;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(argv0.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int error = 0;
  do {
    error = posix_spawn(&pid, path.c_str(), settings.actions(), settings.attributes(), argv.data(),
                        environ);
  } while (error == EINTR);
  if (error != 0) return std::nullopt;
  return pid;
}

}  // namespace

PosixProcessLauncher::PosixProcessLauncher(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::optional<ProcessOutcome> PosixProcessLauncher::run(const std::string& executable,
                                                        const std::vector<std::string>& arguments,
                                                        OutputSink& output) {
  return start(executable, arguments, output, std::nullopt);
}

std::optional<ProcessOutcome> PosixProcessLauncher::runWithTimeLimit(
    const std::string& executable, const std::vector<std::string>& arguments, OutputSink& output,
    std::chrono::milliseconds timeLimit) {
  return start(executable, arguments, output, timeLimit);
}

std::optional<ProcessOutcome> PosixProcessLauncher::start(
    const std::string& executable, const std::vector<std::string>& arguments, OutputSink& output,
    std::optional<std::chrono::milliseconds> timeLimit) {
  // A full path only; a NUL would silently cut a path or an argument short.
  if (executable.empty() || executable.front() != '/' || holdsNul(executable) ||
      std::any_of(arguments.begin(), arguments.end(), holdsNul)) {
    return std::nullopt;
  }
  // An executable reached through a link that another user could have planted is not
  // started. The system follows the path again when it starts the child; a link swapped in
  // between is left to the permissions of the directories that hold it.
  const std::string path = rootedPath(root_, executable);
  if (!resolveWithProtectedLinks(path)) return std::nullopt;
  std::optional<Pipe> pipe = makeOutputPipe();
  if (!pipe) return std::nullopt;
  const Deadline deadline = timeLimit ? std::chrono::steady_clock::now() + *timeLimit : kNoDeadline;
  const std::optional<pid_t> pid =
      spawn(path, executable, arguments, pipe->writeEnd.get(), timeLimit.has_value());
  if (!pid) return std::nullopt;
  // Only the child may hold the write end, or the drain would never see the end.
  pipe->writeEnd.reset();
  RunningChild child(*pid, pipe->readEnd);

  const DrainEnd drained = drainUntil(child.output(), output, deadline);
  if (deadline == kNoDeadline) {
    if (drained != DrainEnd::kEnded) return std::nullopt;
    return child.wait();
  }
  // With a limit, nothing the child started may outlive a run that ends early, and the wait
  // is bounded too: a child can close its output and go on.
  bool timedOut = drained == DrainEnd::kTimedOut;
  if (drained == DrainEnd::kEnded) {
    if (std::optional<ProcessOutcome> outcome = waitUntil(*pid, deadline, timedOut)) {
      child.release();
      return outcome;
    }
  }
  kill(-*pid, SIGKILL);
  const std::optional<ProcessOutcome> ended = child.wait();
  if (!timedOut || !ended) return std::nullopt;
  return ProcessOutcome{ProcessOutcome::Kind::kTimedOut, SIGKILL};
}

}  // namespace platform
