// The real system: POSIX files and processes, the system clock, log lines on stderr.
#include "base/system/system.h"

#include "base/system/posix_file_system.h"
#include "base/system/posix_process_launcher.h"
#include "base/system/real_clock.h"
#include "base/system/standard_error_log_sink.h"

namespace platform {
namespace {

// Kept apart from PosixSystem so the parts can be a base class, built before System takes
// references to them and destroyed after it.
struct PosixParts {
  PosixParts(const std::string& root, const std::string& home)
      : files(root, home), processes(root) {}
  PosixFileSystem files;
  PosixProcessLauncher processes;
  RealClock clock;
  StandardErrorLogSink log;
};

// PosixParts must stay listed first, since bases are built in this order whatever the initializer
// list says.
class PosixSystem : private PosixParts, public System {
 public:
  PosixSystem(const std::string& root, const std::string& home)
      : PosixParts(root, home),
        System(PosixParts::files, PosixParts::processes, PosixParts::clock, PosixParts::log) {}
};

}  // namespace

// The result owns its parts, so references from its accessors end with it.
std::unique_ptr<System> makePosixSystem(const std::string& root, const std::string& home) {
  return std::make_unique<PosixSystem>(root, home);
}

}  // namespace platform
