// Commands that misbehave, run for real as the command output collector runs them: one that
// closes its output early and goes on, one that writes only to standard error, one whose
// output outlives it in a background child, ones killed mid-output, and many runs in a row,
// after which the host holds no extra descriptor and no unreaped child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "collectors/command_output.h"
#include "tests/support/fifo_gate.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using qztest::readWholeFile;

constexpr const char* kCommand = "/usr/sbin/nvram";
const Text kName = u"nvram_output_description";

// Every open descriptor of this process and what it leads to.
std::map<std::string, std::string> openDescriptors() {
  std::map<std::string, std::string> descriptors;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    descriptors[entry.path().filename().string()] =
        std::filesystem::read_symlink(entry.path(), ignored).string();
  }
  // The listing's own descriptor is gone by now and leads nowhere.
  std::erase_if(descriptors, [](const auto& d) { return d.second.empty(); });
  return descriptors;
}

// The host's standard error sent to a file for one scope.
class ScopedStandardError {
 public:
  explicit ScopedStandardError(const std::string& path)
      : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 100)) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ScopedStandardError(const ScopedStandardError&) = delete;
  ScopedStandardError& operator=(const ScopedStandardError&) = delete;
  ~ScopedStandardError() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

class CommandOutputFaultTest : public ::testing::Test {
 protected:
  void command(const std::string& body, const char* path = kCommand) {
    system_.root().writeScript(path, "#!/bin/sh\n" + body + "\n");
  }
  std::optional<LogItem> collect(const char16_t* path = u"/usr/sbin/nvram") {
    return commandOutputItem(system_.system(), path, {u"-xp"}, kName, 65536);
  }
  static std::optional<Text> contentsOf(const std::optional<LogItem>& item) {
    if (!item) return std::nullopt;
    return *item->find(u"contents")->text();
  }

  qztest::TestSystem system_;
};

TEST_F(CommandOutputFaultTest, ACommandThatClosesItsOutputEarlyIsWaitedForAndItsStatusCounts) {
  struct Case {
    const char* name;
    int exitStatus;
    std::optional<Text> contents;
  };
  const Case cases[] = {
      {"exits with status 0", 0, u"written before the close\n"},
      {"exits with status 3", 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ended = system_.root().pathOf("ended-" + std::to_string(c.exitStatus));
    // After the close the command waits at a gate, let through once it is there.
    qztest::FifoGate gate(system_.root().pathOf("gate-" + std::to_string(c.exitStatus)));
    gate.openOnceReached();
    command("printf 'written before the close\\n'\nexec >&-\nread _ < '" + gate.path() +
            "'\n: > '" + ended + "'\nexit " + std::to_string(c.exitStatus));
    EXPECT_EQ(contentsOf(collect()), c.contents);
    // The command's last step is done: the collector waited for its end, not for the close.
    EXPECT_TRUE(std::filesystem::exists(ended));
  }
}

TEST_F(CommandOutputFaultTest, OutputHeldOpenByABackgroundChildArrivesWhole) {
  // The command lets its child through the gate once it has written its own line, and ends.
  const qztest::FifoGate gate(system_.root().pathOf("gate"));
  command("( read _ < '" + gate.path() + "'; printf 'late\\n' ) &\nprintf 'now\\n'\necho > '" +
          gate.path() + "'");
  EXPECT_EQ(contentsOf(collect()), u"now\nlate\n");
}

TEST_F(CommandOutputFaultTest, StandardErrorOnlyGivesAnEmptyItemAndReachesTheHostsStandardError) {
  command("printf 'first complaint\\n' >&2\nprintf 'second complaint\\n' >&2");
  const std::string errors = system_.root().pathOf("host-stderr");
  std::optional<LogItem> item;
  {
    ScopedStandardError redirected(errors);
    item = collect();
  }
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(contentsOf(item), u"");
  EXPECT_EQ(*item->find(u"byteSize"), qz::PropertyValue(qz::Number(std::int64_t{0})));
  EXPECT_EQ(readWholeFile(errors), "first complaint\nsecond complaint\n");
}

TEST_F(CommandOutputFaultTest, ACommandKilledMidOutputGivesNothing) {
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"killed after a partial line", "printf 'half a li'\nkill -KILL $$"},
      {"killed after more than a pipe holds", "head -c 3000000 /dev/zero\nkill -KILL $$"},
      {"killed after closing its output", "printf 'all of it\\n'\nexec >&-\nkill -KILL $$"},
      {"terminated", "printf 'some\\n'\nkill -TERM $$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    command(c.body);
    EXPECT_EQ(collect(), std::nullopt);
  }
}

TEST_F(CommandOutputFaultTest, ManyRunsLeaveNoDescriptorAndNoChildBehind) {
  command("printf 'fine\\n'", "/bin/ok");
  command("printf 'only here\\n' >&2", "/bin/stderr-only");
  command("printf 'half'\nkill -KILL $$", "/bin/killed");
  command("printf 'early\\n'\nexec >&-\nexit 0", "/bin/early-close");
  command("printf 'no\\n'\nexit 1", "/bin/fails");
  const std::vector<std::pair<const char16_t*, bool>> commands = {
      {u"/bin/ok", true},          {u"/bin/stderr-only", true}, {u"/bin/killed", false},
      {u"/bin/early-close", true}, {u"/bin/fails", false},      {u"/bin/missing", false}};
  collect(u"/bin/ok");  // whatever the libraries open once and keep is open from here on
  const std::map<std::string, std::string> before = openDescriptors();

  constexpr int kRuns = 200;
  int items = 0;
  int expectedItems = 0;
  {
    ScopedStandardError quiet(system_.root().pathOf("stderr-of-the-runs"));
    for (int run = 0; run < kRuns; ++run) {
      const auto& [path, succeeds] = commands[run % commands.size()];
      if (collect(path).has_value()) ++items;
      if (succeeds) ++expectedItems;
    }
  }
  EXPECT_EQ(items, expectedItems);
  EXPECT_EQ(openDescriptors(), before);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child was left unreaped";
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace logs
