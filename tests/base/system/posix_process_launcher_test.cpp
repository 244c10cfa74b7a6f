// The POSIX launcher on real child processes: small scripts in a temporary directory stand in
// for the commands, and the tests look at what the child sees and what the host keeps.
#include "base/system/posix_process_launcher.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/bounded_call.h"
#include "tests/support/fifo_gate.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using qztest::readWholeFile;

using Kind = ProcessOutcome::Kind;

// Starts real child processes through the POSIX launcher and compares what they print, how they
// end and what they leave behind. The fixture writes shell scripts under a temporary root, and the
// launcher is given paths inside that root. An empty optional means the child was never started,
// whereas a started child that fails still yields an outcome and its output. FIFO gates hold
// children at chosen points, a bounded call keeps a hanging run from hanging the test, and counts
// of descriptors and of unreaped children show what the host keeps. Some tests change process-wide
// state, such as streams, directory or signal handler, and put it back before their checks.
constexpr ProcessOutcome exitedWith(int code) { return {Kind::kExited, code}; }
// The number in an outcome is read according to its kind: an exit status in the function above, a
// signal number here.
constexpr ProcessOutcome killedBy(int signal) { return {Kind::kKilledBySignal, signal}; }

// The directory iterator holds a descriptor of its own while it counts, and that one is included.
// It is there in each call, so two counts can be compared, but a single count is one too high.
std::size_t openDescriptorCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Points a standard stream of the test process elsewhere (or closes it) for one scope.
class ScopedStream {
 public:
  // The saved copy sits high and closes on exec, so it neither fills a freed standard slot
  // nor reaches the child.
  ScopedStream(int fd, const std::string& path, int flags)
      : fd_(fd), saved_(fcntl(fd, F_DUPFD_CLOEXEC, 100)) {
    // An empty path stands for closing the stream and leaving its number free.
    if (path.empty()) {
      close(fd_);
      return;
    }
    const int opened = open(path.c_str(), flags | O_CLOEXEC, 0644);
    // dup2 replaces the stream in one step, and the copy it makes does not close on exec, unlike
    // `opened`, so the child inherits the redirected stream.
    dup2(opened, fd_);
    close(opened);
  }
  // A copy would restore the stream and close the saved descriptor a second time.
  ScopedStream(const ScopedStream&) = delete;
  ScopedStream& operator=(const ScopedStream&) = delete;
  ~ScopedStream() {
    // This works for a closed stream as well as a redirected one, since dup2 fills the number
    // whether or not it is in use.
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

class PosixProcessLauncherTest : public ::testing::Test {
 protected:
  // Writes a shell script at `path` under the launcher's root.
  void script(const std::string& path, const std::string& body) {
    dir_.writeScript(path, "#!/bin/sh\n" + body + "\n");
  }
  std::optional<CapturedRun> run(const std::string& path,
                                 const std::vector<std::string>& arguments = {}) {
    return launcher_.runCapturingOutput(path, arguments);
  }

  qztest::TempDir dir_;
  // Built from the path of `dir_`, which therefore has to be declared first.
  PosixProcessLauncher launcher_{dir_.path()};
};

TEST_F(PosixProcessLauncherTest, CapturesTheOutputAndHowTheChildEnded) {
  struct Case {
    const char* name;
    std::string body;
    std::string output;
    ProcessOutcome outcome;
  };
  // In the third row the shell kills itself, and the sleep after it keeps the script from ending
  // normally before the signal takes effect. In the last one the output ends while the child is
  // still alive, so the end of the output must not be taken for the end of the child.
  const Case cases[] = {
      {"no output, status 0", "exit 0", "", exitedWith(0)},
      {"output, then status 3", "printf 'partial\\nlines\\n'; exit 3", "partial\nlines\n",
       exitedWith(3)},
      {"output, then killed by a signal", "printf 'before'; kill -TERM $$; sleep 5", "before",
       killedBy(SIGTERM)},
      // It waits at a gate after the close, let through once it is there.
      {"closes its output early and goes on", "printf 'early'; exec >&-; read _ < GATE; exit 0",
       "early", exitedWith(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::FifoGate gate(dir_.pathOf("gate"));
    // Arranged before the run, because the run does not return until the child has passed the
    // gate. Scripts that never read from it are not affected.
    gate.openOnceReached();
    // Only the last body contains the word GATE; the others come out as they went in. The quotes
    // keep the shell from splitting the path.
    script("/usr/sbin/tool",
           std::regex_replace(c.body, std::regex("GATE"), "'" + gate.path() + "'"));
    const std::optional<CapturedRun> captured = run("/usr/sbin/tool");
    ASSERT_TRUE(captured.has_value());
    EXPECT_EQ(captured->standardOutput.view(), c.output);
    EXPECT_EQ(captured->outcome, c.outcome);
    EXPECT_EQ(captured->outcome.succeeded(), c.outcome == exitedWith(0));
  }
}

TEST_F(PosixProcessLauncherTest, PassesEachArgumentUnchangedAndInOrderWithoutAShell) {
  // The script prints the number of arguments and then each in brackets, so an empty one shows as
  // [] and a split one would raise the count above 8. The quoted "$@" keeps the script's own shell
  // from changing them.
  script("/usr/sbin/tool",
         "printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
  const std::vector<std::string> arguments = {
      "two words",           "",      "$HOME",      "*", "; echo injected",
      "'quoted' \"double\"", "-lxw0", "caf\xC3\xA9"};
  const std::optional<CapturedRun> captured = run("/usr/sbin/tool", arguments);
  ASSERT_TRUE(captured.has_value());
  EXPECT_EQ(captured->standardOutput.view(),
            "8\n[two words]\n[]\n[$HOME]\n[*]\n[; echo injected]\n['quoted' \"double\"]\n"
            "[-lxw0]\n[caf\xC3\xA9]\n");
}

TEST_F(PosixProcessLauncherTest, FindsTheExecutableUnderItsRoot) {
  script("/usr/bin/pmset", "printf 'under the root'");
  // The same root with a slash at its end, and below it the root "/" with the full host path: all
  // three have to arrive at the same script.
  PosixProcessLauncher withTrailingSlash(dir_.path() + "/");
  PosixProcessLauncher identity("/");
  for (auto [launcher, path] : {std::pair{&launcher_, std::string("/usr/bin/pmset")},
                                std::pair{&withTrailingSlash, std::string("/usr/bin/pmset")},
                                std::pair{&identity, dir_.pathOf("/usr/bin/pmset")}}) {
    SCOPED_TRACE(path);
    const std::optional<CapturedRun> captured = launcher->runCapturingOutput(path, {});
    ASSERT_TRUE(captured.has_value());
    EXPECT_EQ(captured->standardOutput.view(), "under the root");
  }
}

TEST_F(PosixProcessLauncherTest, GivesNothingWhenTheExecutableCannotBeStarted) {
  dir_.writeFile("/bin/not-executable", "#!/bin/sh\nprintf 'ran'\n");
  dir_.makeDirectory("/bin/a-directory");
  dir_.writeScript("/bin/no-interpreter", "#!/nonexistent/sh\nprintf 'ran'\n");
  // Without an interpreter line only a shell would run it, and no shell is involved.
  dir_.writeScript("/bin/no-interpreter-line", "printf 'ran'\n");
  script("/bin/fine", "printf 'ran'");
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> arguments;
  };
  // The explicit lengths keep the NULs: 11 is the nine characters of "/bin/fine", the NUL and the
  // x. Cut at the NUL, that path would name a script that can run, and so would fail the check.
  const Case cases[] = {
      {"no such file", "/bin/missing", {}},
      {"not executable", "/bin/not-executable", {}},
      {"a directory", "/bin/a-directory", {}},
      {"missing interpreter", "/bin/no-interpreter", {}},
      {"no interpreter line", "/bin/no-interpreter-line", {}},
      {"not a full path", "bin/fine", {}},
      {"empty path", "", {}},
      {"NUL inside the path", std::string("/bin/fine\0x", 11), {}},
      {"NUL inside an argument", "/bin/fine", {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(run(c.path, c.arguments).has_value());
  }
  // Shows that the script used by the rows with a bad path or argument can be started, so their
  // refusals are due to the path or argument.
  EXPECT_TRUE(run("/bin/fine").has_value());
}

// A command reached through a link that another user planted, in a directory others may
// write, is not started; root's link there, or anyone's in a directory only root writes, is.
TEST_F(PosixProcessLauncherTest, StartsNothingThroughALinkAnotherUserCouldHavePlanted) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another owner needs the superuser to make";
  constexpr uid_t kNobody = 65534;
  // The tool creates this file when it runs. It reveals a start even if the launcher were to
  // return nothing afterwards.
  const std::string marker = dir_.pathOf("ran");
  script("/opt/real/tool", "touch '" + marker + "'; printf 'ran'");
  struct Case {
    const char* name;
    mode_t directoryMode;
    uid_t linkOwner;
    bool starts;
  };
  const Case cases[] = {
      {"another user's link in a world-writable directory", 01777, kNobody, false},
      {"another user's link in a group-writable directory", 0775, kNobody, false},
      {"root's link in a world-writable directory", 01777, 0, true},
      {"another user's link in a directory only root writes", 0755, kNobody, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both go before each case: the link's name has to be free for symlink, and a marker from an
    // earlier case would look like a start in this one. The tool itself lies in opt/real and
    // survives.
    std::filesystem::remove_all(dir_.pathOf("usr/sbin"));
    std::filesystem::remove(marker);
    dir_.makeDirectory("usr/sbin");
    ASSERT_EQ(chmod(dir_.pathOf("usr/sbin").c_str(), c.directoryMode), 0);
    const std::string link = dir_.pathOf("usr/sbin/tool");
    ASSERT_EQ(symlink(dir_.pathOf("opt/real/tool").c_str(), link.c_str()), 0);
    // The link must change hands and not the tool, so lchown is used, which does not follow it.
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    const std::optional<CapturedRun> captured = run("/usr/sbin/tool");
    EXPECT_EQ(captured.has_value(), c.starts);
    EXPECT_EQ(std::filesystem::exists(marker), c.starts);
  }
}

TEST_F(PosixProcessLauncherTest, OutputFarLargerThanAPipeHoldsArrivesWhole) {
  constexpr std::size_t kSize = 32 * 1024 * 1024;
  // The output is far more than a pipe can buffer, so the child blocks unless the launcher reads
  // while it runs; waiting for the end first would never finish. The status of the pipeline is
  // that of head, hence 0, although yes is cut off.
  script("/usr/sbin/tool", "yes 0123456789abcdef | head -c " + std::to_string(kSize));
  const std::optional<CapturedRun> captured = run("/usr/sbin/tool");
  ASSERT_TRUE(captured.has_value());
  EXPECT_EQ(captured->outcome, exitedWith(0));
  std::string expected;
  // The loop adds whole lines of 17 bytes and may pass the size by up to 16. Here 33554432 is
  // 1973790 lines and 2 bytes, so resize cuts the last line down to "01".
  expected.reserve(kSize + 17);
  while (expected.size() < kSize) expected += "0123456789abcdef\n";
  expected.resize(kSize);
  ASSERT_EQ(captured->standardOutput.view().size(), kSize);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 32 MiB.
  EXPECT_TRUE(captured->standardOutput.view() == expected)
      << "the bytes differ from what was written";
}

TEST_F(PosixProcessLauncherTest, EnvironmentWorkingDirectoryInputAndErrorAreTheHosts) {
  // The script's `pwd -P` prints the path with links resolved, so the expected text needs the
  // canonical form too, in case the temporary directory is reached through a link.
  const std::string workDir = std::filesystem::canonical(dir_.makeDirectory("work")).string();
  const std::string input = dir_.writeFile("input.txt", "from standard input\n");
  const std::string errors = dir_.pathOf("errors.txt");
  script("/usr/sbin/tool", "printf '%s\\n' \"$QZTEST_LAUNCHER_PROBE\"; pwd -P; cat; echo oops >&2");

  const std::filesystem::path previousDir = std::filesystem::current_path();
  ASSERT_EQ(setenv("QZTEST_LAUNCHER_PROBE", "probe value", 1), 0);
  std::filesystem::current_path(workDir);
  std::optional<CapturedRun> captured;
  {
    ScopedStream in(STDIN_FILENO, input, O_RDONLY);
    ScopedStream err(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
    captured = run("/usr/sbin/tool");
  }
  // Directory and variable belong to the whole test process. They are put back before the first
  // assertion, which could leave the test early and pass them on to the tests that follow.
  std::filesystem::current_path(previousDir);
  unsetenv("QZTEST_LAUNCHER_PROBE");

  ASSERT_TRUE(captured.has_value());
  EXPECT_EQ(captured->standardOutput.view(), "probe value\n" + workDir + "\nfrom standard input\n");
  EXPECT_EQ(readWholeFile(errors), "oops\n");
}

TEST_F(PosixProcessLauncherTest, StandardStreamsTheHostHasClosedStayClosedInTheChild) {
  // The output pipe must not slip into the free slots 0 and 2 and reach the child there.
  script("/usr/sbin/tool",
         "printf 'out\\n'; printf 'err\\n' >&2; "
         "if [ -e /proc/self/fd/0 ]; then printf 'stdin open\\n'; fi");
  std::optional<CapturedRun> captured;
  {
    ScopedStream in(STDIN_FILENO, "", 0);
    ScopedStream err(STDERR_FILENO, "", 0);
    captured = run("/usr/sbin/tool");
  }
  ASSERT_TRUE(captured.has_value());
  // The text for standard error goes to a closed stream and is lost. If the pipe sat in slot 2,
  // "err" would show up here, and if anything sat in slot 0, "stdin open" would.
  EXPECT_EQ(captured->standardOutput.view(), "out\n");
}

// "N -> target" of every descriptor that `ls -l /proc/self/fd/` shows.
std::vector<std::pair<int, std::string>> descriptorsListed(std::string_view listing) {
  // The pattern wants a number between a space and an arrow, so lines of the listing without a
  // link, such as the total, are passed over.
  static const std::regex kLine(R"( (\d+) -> (.*)$)");
  std::vector<std::pair<int, std::string>> out;
  std::istringstream lines{std::string(listing)};
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, kLine)) out.emplace_back(std::stoi(match[1]), match[2]);
  }
  return out;
}

TEST_F(PosixProcessLauncherTest, NoDescriptorOfTheHostButTheStandardStreamsReachesTheChild) {
  // Opened without close-on-exec, as code elsewhere in the host might do.
  const int file = open(dir_.writeFile("held-open.txt", "x").c_str(), O_RDONLY);
  int rawPipe[2];
  ASSERT_GE(file, 0);
  ASSERT_EQ(pipe(rawPipe), 0);
  // With exec the shell becomes ls, so the listing shows what the launched process itself holds
  // and not what a further child was given.
  script("/usr/sbin/tool", "exec ls -l /proc/self/fd/");

  const std::optional<CapturedRun> captured = run("/usr/sbin/tool");
  close(file);
  close(rawPipe[0]);
  close(rawPipe[1]);
  ASSERT_TRUE(captured.has_value());
  const auto listed = descriptorsListed(captured->standardOutput.view());
  // An empty listing would satisfy the check for foreign descriptors without having shown
  // anything.
  ASSERT_FALSE(listed.empty()) << captured->standardOutput.view();

  static const std::regex kOwnDirectory(R"(/proc/\d+/fd)");
  std::vector<std::string> foreign;
  for (const auto& [fd, target] : listed) {
    if (fd == STDOUT_FILENO) {
      EXPECT_THAT(target, ::testing::StartsWith("pipe:"));
    } else if (fd > STDERR_FILENO && !std::regex_match(target, kOwnDirectory)) {
      foreign.push_back(std::to_string(fd) + " -> " + target);
    }
  }
  EXPECT_THAT(foreign, ::testing::IsEmpty());
}

TEST_F(PosixProcessLauncherTest, LeavesNoDescriptorOrChildBehindAfterManyRuns) {
  script("/bin/ok", "printf 'fine\\n'");
  script("/bin/fails", "printf 'no\\n'; exit 1");
  script("/bin/killed", "kill -KILL $$");
  script("/bin/early", "exec >&-; exit 0");
  dir_.writeFile("/bin/not-executable", "#!/bin/sh\n");
  const std::vector<std::string> paths = {"/bin/ok",    "/bin/fails",          "/bin/killed",
                                          "/bin/early", "/bin/not-executable", "/bin/missing"};
  run("/bin/ok");  // let the first run open whatever the library keeps for good
  const std::size_t descriptorsBefore = openDescriptorCount();

  int started = 0;
  for (int i = 0; i < 300; ++i) {
    if (run(paths[i % paths.size()]).has_value()) ++started;
  }
  // 300 runs over six paths are 50 each. Four of the paths start a child, whatever its end, and
  // two do not: 4 × 50 = 200.
  EXPECT_EQ(started, 200);
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
  errno = 0;
  // With WNOHANG the result is 0 for a child still running and a PID for one that has ended
  // unreaped. Only -1 with ECHILD means there is none, and errno is cleared first so that an old
  // value cannot pass for it.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
  EXPECT_EQ(errno, ECHILD);
}

std::atomic<int> alarmsDelivered{0};
int alarmPipe = -1;  // each alarm also writes a byte here, for a thread that waits for them
void countAlarm(int /*signal*/) {
  alarmsDelivered.fetch_add(1);
  // Negative while no test has a pipe ready; the alarm is then only counted.
  if (alarmPipe >= 0) {
    [[maybe_unused]] const ssize_t written = write(alarmPipe, "a", 1);
  }
}

// Waits until `count` alarms more have come through `pipe` (its reading end, which does not
// block); those that came before are not counted.
void waitForAlarms(int pipe, int count) {
  char bytes[64];
  // Empties the pipe of earlier alarms. As the reading end does not block, the read fails once
  // nothing is left and the loop stops.
  while (read(pipe, bytes, sizeof bytes) > 0) {
  }
  for (int seen = 0; seen < count;) {
    pollfd ready{pipe, POLLIN, 0};
    // The wait has no limit of its own. An alarm may interrupt it, in which case the read below
    // simply finds what there is and the loop goes on; other errors give up.
    if (poll(&ready, 1, -1) < 0 && errno != EINTR) return;
    const ssize_t n = read(pipe, bytes, 1);
    if (n > 0) ++seen;
  }
}

TEST_F(PosixProcessLauncherTest, ReadsAndWaitsInterruptedBySignalsAreRetried) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = countAlarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocked reads and waits end with EINTR
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  int alarms[2];
  ASSERT_EQ(pipe2(alarms, O_CLOEXEC | O_NONBLOCK), 0);  // the handler never waits
  // The handler and its pipe are in place before the timer starts, because an alarm without a
  // handler would end the test process.
  alarmPipe = alarms[1];
  // The first alarm comes after 2000 microseconds and the rest at the same distance, so twenty of
  // them take about 40 ms.
  itimerval every2ms{{0, 2000}, {0, 2000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every2ms, nullptr), 0);

  // Each child waits at a gate, one before its output and one after closing it, let through
  // once twenty alarms have come while the launcher reads or waits.
  std::optional<CapturedRun> slowOutput;
  std::optional<CapturedRun> slowEnd;
  {
    qztest::FifoGate gate(dir_.pathOf("output gate"));
    // The child prints only after the gate, so meanwhile the launcher has no output and the alarms
    // fall into its read. In the second block the output is already closed, and they fall into the
    // wait for the child's end.
    gate.openWhen([&] { waitForAlarms(alarms[0], 20); });
    script("/bin/slow-output", "read _ < '" + gate.path() + "'; printf 'late'");
    slowOutput = run("/bin/slow-output");
  }
  {
    qztest::FifoGate gate(dir_.pathOf("end gate"));
    gate.openWhen([&] { waitForAlarms(alarms[0], 20); });
    script("/bin/slow-end", "printf 'early'; exec >&-; read _ < '" + gate.path() + "'");
    slowEnd = run("/bin/slow-end");
  }

  // Taken down in the reverse order: the timer stops before the old handler returns, and the
  // handler's pipe is closed last.
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  alarmPipe = -1;
  close(alarms[0]);
  close(alarms[1]);
  EXPECT_GT(alarmsDelivered.load(), 10);
  ASSERT_TRUE(slowOutput.has_value());
  EXPECT_EQ(slowOutput->standardOutput.view(), "late");
  EXPECT_EQ(slowOutput->outcome, exitedWith(0));
  ASSERT_TRUE(slowEnd.has_value());
  EXPECT_EQ(slowEnd->standardOutput.view(), "early");
  EXPECT_EQ(slowEnd->outcome, exitedWith(0));
}

// Whether a process is gone: no such process, or one that has ended and waits to be reaped
// by whoever adopted it.
bool processIsGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The program's name stands in parentheses and may itself contain spaces or a ')', so the last
  // one is looked for. In "123 (sleep) Z" it is at index 10 and the state letter two further on,
  // at 12. A line without it counts as not gone, and the caller asks again.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() &&
         (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

// A killed process vanishes a little after the signal, and the helper is no child of the test that
// it could wait for, so its state is polled every 10 ms. It is looked at once even with a limit of
// zero.
bool goneWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!processIsGone(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST_F(PosixProcessLauncherTest, ATimeLimitEndsAHangingChildAndItsGroupKeepingTheOutputSoFar) {
  struct Case {
    const char* name;
    std::string body;
    std::string output;
  };
  // Each case leaves a helper of its own running, whose PID it writes down, to show that the
  // whole group goes, not only the child that was started.
  const Case cases[] = {
      {"hangs while writing", "sleep 60 & echo $! > \"$0.pid\"; printf 'before\\n'; sleep 60",
       "before\n"},
      {"closes its output and goes on",
       "sleep 60 >/dev/null & echo $! > \"$0.pid\"; printf 'early'; exec >&-; sleep 60", "early"},
      {"exits, leaving a helper that holds the output",
       "sleep 60 & echo $! > \"$0.pid\"; printf 'done'; exit 0", "done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script("/usr/bin/hangs", c.body);
    OutputBytes output;
    qztest::BoundedCall<std::optional<ProcessOutcome>> call([&] {
      return launcher_.runWithTimeLimit("/usr/bin/hangs", {}, output,
                                        std::chrono::milliseconds(300));
    });
    // The outer optional tells whether the run came back within five seconds, the inner one
    // whether a child was started at all.
    const std::optional<std::optional<ProcessOutcome>> outcome =
        call.resultWithin(std::chrono::seconds(5));
    ASSERT_TRUE(outcome.has_value()) << "the time limit did not end the run";
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ(**outcome, (ProcessOutcome{Kind::kTimedOut, SIGKILL}));
    EXPECT_FALSE((*outcome)->succeeded());
    EXPECT_EQ(output.view(), c.output);
    // `$0` is the script's own path, so the helper's PID lies beside it in hangs.pid.
    const pid_t helper = std::stoi(readWholeFile(dir_.pathOf("usr/bin/hangs.pid")));
    EXPECT_TRUE(goneWithin(helper, std::chrono::seconds(2))) << "the helper outlived the run";
  }
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
}

TEST_F(PosixProcessLauncherTest, UnderATimeLimitAChildThatEndsInTimeEndsAsItWould) {
  script("/bin/ok", "printf 'fine\\n'");
  script("/bin/fails", "printf 'no\\n'; exit 4");
  // The output ends a tenth of a second before the child does, so the launcher has to go on
  // waiting for the status within the limit.
  script("/bin/slow-end", "printf 'early'; exec >&-; sleep 0.1; exit 0");
  const struct {
    const char* path;
    std::string output;
    ProcessOutcome outcome;
  } cases[] = {
      {"/bin/ok", "fine\n", exitedWith(0)},
      {"/bin/fails", "no\n", exitedWith(4)},
      {"/bin/slow-end", "early", exitedWith(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    OutputBytes output;
    const std::optional<ProcessOutcome> outcome =
        launcher_.runWithTimeLimit(c.path, {}, output, std::chrono::seconds(20));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, c.outcome);
    EXPECT_EQ(output.view(), c.output);
  }
  // A child that cannot be started gives an empty optional here too, not a timeout.
  OutputBytes none;
  EXPECT_FALSE(launcher_.runWithTimeLimit("/bin/missing", {}, none, std::chrono::seconds(1)));
}

}  // namespace
}  // namespace platform
