// System: everything a collector may touch outside the process, handed to the reporter
// when it is made. The plug-in's factory passes the real system; tests pass one whose root
// is a temporary directory, whose clock is fixed and whose log lines they read.
#pragma once

#include <memory>
#include <string>

#include "base/system/clock.h"
#include "base/system/file_system.h"
#include "base/system/log_sink.h"
#include "base/system/process_launcher.h"

namespace platform {

class System {
 public:
  System(FileSystem& files, ProcessLauncher& processes, Clock& clock, LogSink& log)
      : files_(files), processes_(processes), clock_(clock), log_(log) {}
  virtual ~System() = default;

  FileSystem& files() const { return files_; }
  ProcessLauncher& processes() const { return processes_; }
  Clock& clock() const { return clock_; }
  LogSink& log() const { return log_; }

 private:
  FileSystem& files_;
  ProcessLauncher& processes_;
  Clock& clock_;
  LogSink& log_;
};

// The machine itself, with paths and executables under `root` ("/" for the real thing).
// `home` is the home directory that "~" stands for; empty means the user's own.
std::unique_ptr<System> makePosixSystem(const std::string& root = "/",
                                        const std::string& home = "");

}  // namespace platform
