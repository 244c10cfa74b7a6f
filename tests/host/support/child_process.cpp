// fork and exec, with the child's output in anonymous memory files read after it ends, so
// that neither stream can fill up and stall the child.
#include "tests/host/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace qztest {
namespace {

// The descriptor the child wrote through shares its file offset with this one, so the offset
// stands at the end of the output; without the rewind nothing would be read.
std::string readAll(int fd) {
  std::string bytes;
  lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void becomeProgram(const ChildSetup& setup, int out, int err, char** argv,
                                char** environment) {
  int standardOutput = out;
  if (!setup.appendStandardOutputTo.empty()) {
    // There is no O_CREAT, so a missing file ends the child with 126. With this redirection the
    // memory file stays empty.
    standardOutput = open(setup.appendStandardOutputTo.c_str(), O_WRONLY | O_APPEND);
  }
  // dup2 leaves close-on-exec off on the copies, so descriptors 1 and 2 survive execve while the
  // memory files' own descriptors close.
  if (standardOutput < 0 || dup2(standardOutput, STDOUT_FILENO) < 0 ||
      dup2(err, STDERR_FILENO) < 0) {
    _exit(126);
  }
  // Changing directory comes after the open above, so a relative output path is resolved in the
  // test's directory, but a relative executable path in the new one.
  if (!setup.workingDirectory.empty() && chdir(setup.workingDirectory.c_str()) != 0) _exit(126);
  if (setup.fileSizeLimit) {
    const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  // An ignored signal stays ignored across execve, whereas a handler would be reset.
  for (const int signalNumber : setup.ignoredSignals) signal(signalNumber, SIG_IGN);
  execve(argv[0], argv, environment);
  // Reached only when execve fails. _exit, unlike exit, runs no exit handlers and flushes no stdio
  // buffers copied from the parent.
  _exit(127);
}

}  // namespace

RunningChild::RunningChild(const std::string& executable, const std::vector<std::string>& arguments,
                           const ChildSetup& setup) {
  out_ = memfd_create("child-stdout", MFD_CLOEXEC);
  err_ = memfd_create("child-stderr", MFD_CLOEXEC);
  if (out_ < 0 || err_ < 0) throw std::runtime_error("memfd_create failed");

  std::vector<std::string> argvStrings{executable};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken once argvStrings is complete, as growing it could move the strings.
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // The test's environment, less the names the setup gives again.
  const auto givenAgain = [&](std::string_view entry) {
    for (const std::string& added : setup.environment) {
      // The "=" is part of the compared name: an added "PATH=/x" drops "PATH=/bin" but keeps
      // "PATHS=1".
      const std::string_view name = std::string_view(added).substr(0, added.find('=') + 1);
      if (entry.starts_with(name)) return true;
    }
    return false;
  };
  std::vector<std::string> environmentStrings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!givenAgain(*entry)) environmentStrings.emplace_back(*entry);
  }
  environmentStrings.insert(environmentStrings.end(), setup.environment.begin(),
                            setup.environment.end());
  std::vector<char*> environment;
  for (std::string& s : environmentStrings) environment.push_back(s.data());
  environment.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) becomeProgram(setup, out_, err_, argv.data(), environment.data());
}

RunningChild::~RunningChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

// The guard matters because a pid of -1 would address every process the test may signal.
bool RunningChild::kill(int signal) const { return pid_ > 0 && ::kill(pid_, signal) == 0; }

ChildResult RunningChild::wait() {
  if (pid_ <= 0) return {};
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Once reaped, the number may be given to another process, so clearing it keeps kill() and the
  // destructor off it; a second wait() returns a default result.
  pid_ = -1;
  ChildResult result;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.standardOutput = readAll(out_);
  result.standardError = readAll(err_);
  return result;
}

ChildResult runChild(const std::string& executable, const std::vector<std::string>& arguments,
                     const ChildSetup& setup) {
  return RunningChild(executable, arguments, setup).wait();
}

ChildResult runChild(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory) {
  ChildSetup setup;
  setup.workingDirectory = workingDirectory;
  return runChild(executable, arguments, setup);
}

}  // namespace qztest
