// The whole-report benchmark's machine on disk: every log file of the catalogue at 1 GiB
// (sparse, with 200 KiB of real lines at the end, every second line not valid UTF-8), 100
// panic reports of the same shape, a default store of 1 million messages (1% the kernel's), a
// diagnostic store of 100 thousand, and the three commands as scripts that print 1 MiB each.
// Two roots share the files and stores: in `root` the device registry prints three-byte box
// characters, under the retry length, so it runs once; in `retryRoot` its first run prints
// ASCII, long enough for the retry to run too.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/support/scratch_directory.h"

namespace qzbench {

inline constexpr std::uint64_t kLogFileSize = std::uint64_t{1} << 30;
inline constexpr int kPanicReports = 100;
inline constexpr std::size_t kCommandOutput = 1024 * 1024;
inline constexpr std::size_t kRetryFromLength = 524288;
// The home the reporter is given; "~" in a reported path stands for it.
inline constexpr const char* kBenchHome = "/home/bench";

// The tail bytes the file collector reads of one file: where it lies in the tree, and where.
struct TailRead {
  std::string hostPath;
  std::uint64_t offset;
  std::size_t length;
};

// One run of a command: the script in the tree and the arguments the launcher gives it.
struct CommandRun {
  std::string hostPath;
  std::vector<std::string> argv;  // argv[0] is the reported path, as the launcher gives it
};

// The tree, built on construction and removed with the object.
class ReportFixture {
 public:
  ReportFixture();

  std::string root;
  std::string retryRoot;
  std::string defaultStore;
  std::string diagnosticStore;
  std::vector<TailRead> tails;
  // The report's command runs in catalogue order, by how many times the registry runs.
  std::map<int, std::vector<CommandRun>> commandRuns;
  std::uint64_t limitBytes = 0;  // every limit of the catalogue, each counted as one byte a unit

 private:
  void addLogFile(const std::string& reported, std::uint32_t maxSize);
  void makeFiles();
  std::string writeOutput(const std::string& name, const std::string& bytes);
  void makeCommands();

  ScratchDirectory dir_{"qzwhole"};
};

}  // namespace qzbench
