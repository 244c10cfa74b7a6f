// Runs a built program as a child process for end-to-end tests, with its standard output
// and standard error captured whole, and reports how it ended. A child can also be started
// and left running, for tests that signal it while it works.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace qztest {

struct ChildResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string standardOutput;
  std::string standardError;
};

// How the child starts, beyond its arguments.
struct ChildSetup {
  std::string workingDirectory;          // empty: the test's own
  std::string appendStandardOutputTo;    // a file opened O_APPEND as its standard output
  std::vector<std::string> environment;  // NAME=VALUE pairs added to the test's environment
  std::optional<rlim_t> fileSizeLimit;   // RLIMIT_FSIZE, soft and hard
  std::vector<int> ignoredSignals;       // set to SIG_IGN before the program starts
};

// Runs `executable` with `arguments` (the program's name excluded), in `workingDirectory`
// when one is given.
ChildResult runChild(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory = "");
ChildResult runChild(const std::string& executable, const std::vector<std::string>& arguments,
                     const ChildSetup& setup);

// A child started and not yet waited for; waited for (and killed first, if need be) when it
// ends.
class RunningChild {
 public:
  RunningChild(const std::string& executable, const std::vector<std::string>& arguments,
               const ChildSetup& setup = {});
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  ~RunningChild();

  pid_t pid() const { return pid_; }
  // Sends `signal` to the child; false when it could not be sent.
  bool kill(int signal) const;
  // Waits for the end and collects the outputs.
  ChildResult wait();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

}  // namespace qztest
