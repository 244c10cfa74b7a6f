// qzreport given what it cannot use: bad options, modules that are no modules (a text file, a
// FIFO, a module cut short), modules without a working factory, a report that cannot be
// written whole. Each is one error line and a nonzero status, and a report already at the
// output path stays as it was, with nothing left beside it.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using qztest::namesIn;
using qztest::readWholeFile;

namespace fs = std::filesystem;

const std::string kBin = QZ_BINARY_DIR "/bin";
const std::string kQzreport = kBin + "/qzreport";
const std::string kModule = kBin + "/qzlogs-reporter.so";

// A run that takes longer than this is killed, so that a host that waits fails the test.
constexpr unsigned kRunSeconds = 20;

struct HostRun {
  int exitStatus = -1;  // -1 when the host did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string standardOutput;
  std::string standardError;
};

struct RunSettings {
  std::string standardOutput;  // a file for the host's standard output; empty: a file of its own
  rlim_t fileSizeLimit = RLIM_INFINITY;  // beyond it a write fails with EFBIG
  // Set to be ignored by the parent; at its default, a write past the limit sends the signal,
  // which the host must ignore itself.
  bool fileSizeSignalIgnored = true;
};

std::string readPipe(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// Standard error goes to a pipe, which the file size limit does not reach; it is read after
// the end, which the one line the host writes there allows.
HostRun runHost(const std::vector<std::string>& arguments, const RunSettings& settings = {}) {
  const qztest::TempDir scratch;
  const std::string out =
      settings.standardOutput.empty() ? scratch.pathOf("out") : settings.standardOutput;
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argvStrings{kQzreport};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || dup2(outFd, STDOUT_FILENO) < 0 || dup2(err[1], STDERR_FILENO) < 0) _exit(126);
    const rlimit limit{settings.fileSizeLimit, settings.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    if (settings.fileSizeSignalIgnored) signal(SIGXFSZ, SIG_IGN);
    alarm(kRunSeconds);
    execv(kQzreport.c_str(), argv.data());
    _exit(127);
  }
  close(err[1]);
  HostRun run;
  run.standardError = readPipe(err[0]);
  close(err[0]);
  int status = 0;
  while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  if (settings.standardOutput.empty()) run.standardOutput = readWholeFile(out);
  return run;
}

// The host's own error is one line; the platform's log line of the update, which a machine
// without a system log store writes before it, is not the host's.
void expectOneErrorLine(const HostRun& run, int exitStatus, const std::string& fragment) {
  EXPECT_EQ(run.signal, 0) << "the host was killed by signal " << run.signal;
  EXPECT_EQ(run.exitStatus, exitStatus) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  std::string error = run.standardError;
  const std::string logLine = "vek_open_path(NULL, 0) failed\n";
  for (std::size_t at; (at = error.find(logLine)) != std::string::npos;) {
    error.erase(at, logLine.size());
  }
  EXPECT_TRUE(error.starts_with("qzreport: ")) << run.standardError;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << run.standardError;
  EXPECT_NE(error.find(fragment), std::string::npos) << run.standardError;
}

// Where the module's last loadable segment ends: a copy cut before it lacks mapped bytes.
std::uint64_t endOfLoadedPart(const std::string& bytes) {
  ElfW(Ehdr) header{};
  std::memcpy(&header, bytes.data(), sizeof header);
  std::uint64_t end = 0;
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment{};
    std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_LOAD)
      end = std::max<std::uint64_t>(end, segment.p_offset + segment.p_filesz);
  }
  return end;
}

class HostFaultTest : public ::testing::Test {
 protected:
  // A copy of the module holding only its first `size` bytes.
  std::string cutModule(std::uint64_t size) {
    const std::string bytes = readWholeFile(kModule);
    return modules_.writeFile("cut-" + std::to_string(size) + ".so",
                              bytes.substr(0, static_cast<std::size_t>(size)));
  }

  qztest::TempDir modules_;
};

TEST_F(HostFaultTest, AModuleCutShortIsRefusedWithOneLine) {
  const std::string bytes = readWholeFile(kModule);
  ASSERT_GT(bytes.size(), sizeof(ElfW(Ehdr)));
  const std::uint64_t loaded = endOfLoadedPart(bytes);
  ASSERT_GT(loaded, 8192U);
  for (const std::uint64_t size :
       {std::uint64_t{1000}, std::uint64_t{4096}, loaded / 2, loaded - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(size) + " of " + std::to_string(loaded));
    expectOneErrorLine(runHost({"--plugin", cutModule(size)}), 1, "the file is cut short");
  }
}

TEST_F(HostFaultTest, AFifoOrDeviceInPlaceOfTheModuleIsRefusedAtOnce) {
  const std::string fifo = modules_.pathOf("fifo.so");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  for (const std::string& path : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    expectOneErrorLine(runHost({"--plugin", path}), 1, "not a regular file");
  }
}

TEST_F(HostFaultTest, AFailedRunLeavesTheReportAtTheOutputPathAsItWas) {
  const std::string notAModule = modules_.writeFile("notes.so", "just text\n");
  const std::string fifo = modules_.pathOf("fifo.so");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // --output follows
    int exitStatus;
    std::string fragment;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool fileSizeSignalIgnored = true;
  };
  const std::vector<Case> cases = {
      {"unknown option", {"--bogus"}, 2, "unknown option"},
      {"a text file as module", {"--plugin", notAModule}, 1, "cannot load reporter module"},
      {"a FIFO as module", {"--plugin", fifo}, 1, "not a regular file"},
      {"a module cut short", {"--plugin", cutModule(4096)}, 1, "the file is cut short"},
      {"a module without the factory",
       {"--plugin", kBin + "/qztest_module_without_factory.so"},
       1,
       "does not export QZCreateReporter"},
      {"a factory that makes nothing",
       {"--plugin", kBin + "/qztest_module_with_null_factory.so"},
       1,
       "made no reporter"},
      {"a report the file system takes only in part",
       {"--format", "json"},
       1,
       "cannot write report to",
       16},
      {"a write past the file size limit, its signal left at the default",
       {"--format", "json"},
       1,
       "File too large",
       16,
       false},
  };
  const std::string older = "{\"an older report\": true}\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qztest::TempDir output;
    const std::string path = output.writeFile("report.json", older);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--output", path});
    expectOneErrorLine(runHost(arguments, {.standardOutput = "",
                                           .fileSizeLimit = c.fileSizeLimit,
                                           .fileSizeSignalIgnored = c.fileSizeSignalIgnored}),
                       c.exitStatus, c.fragment);
    EXPECT_EQ(readWholeFile(path), older);
    EXPECT_EQ(namesIn(output.path()), std::vector<std::string>{"report.json"});
  }
}

TEST_F(HostFaultTest, AStandardOutputThatTakesNothingIsOneErrorLine) {
  const HostRun run = runHost({"--format", "json"},
                              {.standardOutput = "/dev/full", .fileSizeLimit = RLIM_INFINITY});
  expectOneErrorLine(run, 1, "cannot write report to standard output");
}

TEST_F(HostFaultTest, AStandardOutputPastTheFileSizeLimitIsOneErrorLine) {
  const qztest::TempDir scratch;
  const std::string out = scratch.pathOf("out");
  const HostRun run =
      runHost({"--format", "json"},
              {.standardOutput = out, .fileSizeLimit = 16, .fileSizeSignalIgnored = false});
  expectOneErrorLine(run, 1, "cannot write report to standard output: File too large");
  EXPECT_EQ(readWholeFile(out).size(), 16U);
}

}  // namespace
