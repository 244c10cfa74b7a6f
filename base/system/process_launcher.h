// Child processes as the collectors see them: run an executable by its full path with an
// argument list, capture its standard output, and learn how it ended.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/system/output_bytes.h"
#include "base/system/output_sink.h"

namespace platform {

// How a child process ended.
struct ProcessOutcome {
  // kTimedOut: it ran past its time limit and was killed, with its process group.
  enum class Kind { kExited, kKilledBySignal, kTimedOut };
  Kind kind = Kind::kExited;
  int code = 0;  // the exit status, or the number of the signal (the killing one when timed out)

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
  // drains the pipe to its end into `output`, then waits for the child. Nothing when it
  // cannot be started, the pipe cannot be read or `output` has no more room.
  virtual std::optional<ProcessOutcome> run(const std::string& executable,
                                            const std::vector<std::string>& arguments,
                                            OutputSink& output) = 0;

  // run, ended at `timeLimit`: the child starts a process group of its own, and when the limit
  // passes before its output ends, the whole group is killed and the outcome is kTimedOut,
  // with the output drained until then in `output`. A child whose output ends in time is
  // waited for as run does. A launcher that has no way to stop a child runs it as run does
  // (the fault wrappers of tests).
  virtual std::optional<ProcessOutcome> runWithTimeLimit(const std::string& executable,
                                                         const std::vector<std::string>& arguments,
                                                         OutputSink& output,
                                                         std::chrono::milliseconds timeLimit) {
    static_cast<void>(timeLimit);
    return run(executable, arguments, output);
  }

  // run, with every byte of the output kept.
  std::optional<CapturedRun> runCapturingOutput(const std::string& executable,
                                                const std::vector<std::string>& arguments) {
    CapturedRun captured;
    const std::optional<ProcessOutcome> outcome =
        run(executable, arguments, captured.standardOutput);
    if (!outcome) return std::nullopt;
    captured.outcome = *outcome;
    return captured;
  }
};

}  // namespace platform
