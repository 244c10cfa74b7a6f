// Child processes on this machine, with executables placed under a root directory ("/" in
// production, a temporary directory in tests).
#pragma once

#include <string>

#include "base/system/process_launcher.h"

namespace platform {

class PosixProcessLauncher : public ProcessLauncher {
 public:
  explicit PosixProcessLauncher(std::string root = "/");

  std::optional<ProcessOutcome> run(const std::string& executable,
                                    const std::vector<std::string>& arguments,
                                    OutputSink& output) override;

 private:
  std::string root_;
};

}  // namespace platform
