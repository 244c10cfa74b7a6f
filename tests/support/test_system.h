// A system for tests: the real file system and processes under a temporary root, a home
// folder inside it, a fixed clock and a log sink that records its lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/system/posix_file_system.h"
#include "base/system/posix_process_launcher.h"
#include "base/system/system.h"
#include "tests/support/temp_dir.h"

namespace qztest {

class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(qz::Date now) : now_(now) {}
  qz::Date now() const override { return now_; }
  void set(qz::Date now) { now_ = now; }

 private:
  qz::Date now_;
};

class RecordingLogSink : public platform::LogSink {
 public:
  void writeLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The reported home directory, inside the root.
inline constexpr const char* kTestHome = "/home/tester";
// The fixed clock's time: 2026-12-22 15:46:37 UTC.
inline constexpr double kTestNow = 1797954397;

class TestSystem {
 public:
  TestSystem();

  const TempDir& root() const { return root_; }
  platform::PosixFileSystem& files() { return files_; }
  platform::PosixProcessLauncher& processes() { return processes_; }
  FixedClock& clock() { return clock_; }
  RecordingLogSink& log() { return log_; }

  // The system with every part as above.
  const platform::System& system() const { return system_; }
  // A system with another file system in place of the real one (for a fault wrapper).
  platform::System systemWith(platform::FileSystem& files);

 private:
  TempDir root_;
  platform::PosixFileSystem files_;
  platform::PosixProcessLauncher processes_;
  FixedClock clock_;
  RecordingLogSink log_;
  platform::System system_;
};

}  // namespace qztest
