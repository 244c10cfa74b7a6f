// The test system's parts, all rooted in one temporary directory.
#include "tests/support/test_system.h"

namespace qztest {

TestSystem::TestSystem()
    : files_(root_.path(), kTestHome),
      processes_(root_.path()),
      clock_(qz::Date{kTestNow}),
      system_(files_, processes_, clock_, log_) {
  root_.makeDirectory(kTestHome);
}

platform::System TestSystem::systemWith(platform::FileSystem& files) {
  return platform::System(files, processes_, clock_, log_);
}

}  // namespace qztest
