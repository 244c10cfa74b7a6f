// Child processes on this machine, with executables placed under a root directory ("/" in
// production, a temporary directory in tests).
#pragma once

#include <string>

#include "base/system/process_launcher.h"

namespace platform {

// Runs child processes through the ProcessLauncher interface, with or without a time limit, for
// executables placed under one root that is fixed at construction.
class PosixProcessLauncher : public ProcessLauncher {
 public:
  explicit PosixProcessLauncher(std::string root = "/");

  std::optional<ProcessOutcome> run(const std::string& executable,
                                    const std::vector<std::string>& arguments,
                                    OutputSink& output) override;
  // Without this override the inherited version would drop timeLimit and call run, so a hung child
  // could hold the caller forever.
  std::optional<ProcessOutcome> runWithTimeLimit(const std::string& executable,
                                                 const std::vector<std::string>& arguments,
                                                 OutputSink& output,
                                                 std::chrono::milliseconds timeLimit) override;

 private:
  // An empty timeLimit means no limit, which differs from a limit of zero milliseconds.
  std::optional<ProcessOutcome> start(const std::string& executable,
                                      const std::vector<std::string>& arguments, OutputSink& output,
                                      std::optional<std::chrono::milliseconds> timeLimit);

  std::string root_;
};

}  // namespace platform
