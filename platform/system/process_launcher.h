// Child processes as the collectors see them: run an executable by its full path with an
// argument list, capture its standard output, and learn how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system/output_bytes.h"

namespace platform {

// How a child process ended.
struct ProcessOutcome {
  enum class Kind { kExited, kKilledBySignal };
  Kind kind = Kind::kExited;
  int code = 0;  // the exit status, or the number of the signal

  bool succeeded() const { return kind == Kind::kExited && code == 0; }
  friend bool operator==(const ProcessOutcome&, const ProcessOutcome&) = default;
};

struct CapturedRun {
  OutputBytes standardOutput;
  ProcessOutcome outcome;
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Starts `executable` (a full path; no search path, no shell) with `arguments`, each passed
  // unchanged, its standard output on a new pipe and everything else as the host has it;
  // drains the pipe to its end, then waits for the child. Nothing when it cannot be started.
  virtual std::optional<CapturedRun> runCapturingOutput(
      const std::string& executable, const std::vector<std::string>& arguments) = 0;
};

}  // namespace platform
