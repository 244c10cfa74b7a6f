// Child processes on this machine, with executables placed under a root directory ("/" in
// production, a temporary directory in tests).
#pragma once

#include <string>

#include "platform/system/process_launcher.h"

namespace platform {

class PosixProcessLauncher : public ProcessLauncher {
 public:
  explicit PosixProcessLauncher(std::string root = "/");

  std::optional<CapturedRun> runCapturingOutput(const std::string& executable,
                                                const std::vector<std::string>& arguments) override;

 private:
  std::string root_;
};

}  // namespace platform
