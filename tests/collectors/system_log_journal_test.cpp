// The system log items when the default store is a journal: real journal files, which
// systemd-journal-remote builds in a temporary directory, read through the collector as the
// machine's journal would be. Dates print in German and UTC ("22.12.2026, 15:46:37").
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "collectors/system_log.h"
#include "platform/vek/default_store.h"
#include "platform/vek/vek_testing.h"
#include "tests/support/icu_defaults.h"
#include "tests/support/journal_files.h"
#include "tests/support/system_log_items.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using qztest::expectedSystemLogItem;

using qztest::JournalEntry;

constexpr std::uint64_t kSecond = 1'000'000;
constexpr std::uint64_t kStart = 1797954397 * kSecond;  // 2026-12-22 15:46:37 UTC

Text textOf(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }

// The medium German date text in UTC of the start plus so many seconds (within the day).
Text dateTextAt(int secondsAfterStart) {
  const std::time_t time = 1797954397 + secondsAfterStart;
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y, %H:%M:%S", &parts);
  return textOf(text);
}

class SystemLogJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
    liveAtStart_ = vek::testing::liveObjectCount();
  }
  void TearDown() override {
    EXPECT_EQ(vek::testing::liveObjectCount(), liveAtStart_) << "every store object released";
  }

  void write(const std::string& name, const std::vector<JournalEntry>& entries) {
    ASSERT_EQ(qztest::writeJournal(journal_ + "/" + name, entries), "");
  }

  qztest::TestSystem system_;
  qztest::ScopedIcuDefaults icu_{"de_DE", "UTC"};
  std::string journal_ = system_.root().makeDirectory("journal");
  vek::ScopedDefaultJournal defaultStore_{journal_};
  std::int64_t liveAtStart_ = 0;
};

TEST_F(SystemLogJournalTest, TheItemsShowTheJournalsMessagesAndTheKernelsAlone) {
  // The kernel's entries are those the daemon marks as the kernel's own: a process that names
  // itself "kernel" (as "logger -t kernel" does, or a program called so) stays out.
  write(
      "system.journal",
      {{kStart, {{"MESSAGE", "boot"}, {"SYSLOG_IDENTIFIER", "kernel"}, {"_TRANSPORT", "kernel"}}},
       {kStart + kSecond, {{"MESSAGE", "started"}, {"_COMM", "cron"}, {"_PID", "42"}}},
       {kStart + 2 * kSecond,
        {{"CODE_FILE", "no message here"},
         {"SYSLOG_IDENTIFIER", "kernel"},
         {"_TRANSPORT", "kernel"}}},
       {kStart + 2 * kSecond + 5,
        {{"MESSAGE", "forged"},
         {"SYSLOG_IDENTIFIER", "kernel"},
         {"_COMM", "logger"},
         {"_PID", "666"},
         {"_TRANSPORT", "syslog"}}},
       {kStart + 2 * kSecond + 7,
        {{"MESSAGE", "named so"}, {"_COMM", "kernel"}, {"_PID", "667"}, {"_TRANSPORT", "journal"}}},
       {kStart + 3 * kSecond + 999999,
        {{"MESSAGE", "link up"},
         {"SYSLOG_IDENTIFIER", "kernel"},
         {"SYSLOG_PID", "0"},
         {"_TRANSPORT", "kernel"}}},
       {kStart + 4 * kSecond,
        {{"MESSAGE", "newest"}, {"SYSLOG_IDENTIFIER", "sshd"}, {"_PID", "7"}}}});
  EXPECT_EQ(vekMessagesItem(system_.system(), 131072),
            expectedSystemLogItem(u"vek_messages_description",
                                  u"22.12.2026, 15:46:37 kernel[]: boot\n"
                                  u"22.12.2026, 15:46:38 cron[42]: started\n"
                                  u"22.12.2026, 15:46:39 kernel[666]: forged\n"
                                  u"22.12.2026, 15:46:39 kernel[667]: named so\n"
                                  u"22.12.2026, 15:46:40 kernel[0]: link up\n"
                                  u"22.12.2026, 15:46:41 sshd[7]: newest",
                                  qz::Date{1797954401}));
  EXPECT_EQ(kernelMessagesItem(system_.system(), 32768),
            expectedSystemLogItem(u"kernel_log_description",
                                  u"22.12.2026, 15:46:37 kernel[]: boot\n"
                                  u"22.12.2026, 15:46:40 kernel[0]: link up",
                                  qz::Date{1797954400}));
  EXPECT_TRUE(system_.log().lines.empty());
}

TEST_F(SystemLogJournalTest, ManyBatchesOverTwoFilesLeaveNoLineOutAndNoneTwice) {
  // 1600 entries, one a second, in two files; every fourth one the kernel's.
  std::vector<JournalEntry> older;
  std::vector<JournalEntry> newer;
  for (int n = 0; n < 1600; ++n) {
    const bool kernel = n % 4 == 0;
    (n < 900 ? older : newer)
        .push_back({kStart + static_cast<std::uint64_t>(n) * kSecond,
                    {{"MESSAGE", "m" + std::to_string(1000 + n)},
                     {"SYSLOG_IDENTIFIER", kernel ? "kernel" : "agent"},
                     {"_PID", kernel ? "0" : "12"},
                     {"_TRANSPORT", kernel ? "kernel" : "syslog"}}});
  }
  write("system@1.journal", older);
  write("system.journal", newer);

  Text all;
  Text kernel;
  for (int n = 0; n < 1600; ++n) {
    const bool isKernel = n % 4 == 0;
    const Text line = dateTextAt(n) + (isKernel ? u" kernel[0]: m" : u" agent[12]: m") +
                      textOf(std::to_string(1000 + n));
    all += (all.empty() ? u"" : u"\n") + line;
    if (isKernel) kernel += (kernel.empty() ? u"" : u"\n") + line;
  }
  const std::uint64_t searches = vek::testing::matchCallCount();
  EXPECT_EQ(stringWithResultsOfVEKQuery(system_.system(), nullptr, 131072, nullptr), all);
  EXPECT_EQ(vek::testing::matchCallCount() - searches, 5U) << "four batches and the empty end";
  const std::optional<LogItem> item = kernelMessagesItem(system_.system(), 32768);
  ASSERT_TRUE(item.has_value());
  ASSERT_NE(item->find(u"lastModified"), nullptr);
  EXPECT_EQ(*item->find(u"contents"), qz::PropertyValue(kernel));
  EXPECT_EQ(*item->find(u"lastModified"), qz::PropertyValue(qz::Date{1797954397 + 1596}));
}

TEST_F(SystemLogJournalTest, TheLimitCutsTheOldestLinesBehindTheMarker) {
  std::vector<JournalEntry> entries;
  for (int n = 0; n < 1200; ++n) {
    entries.push_back(
        {kStart + static_cast<std::uint64_t>(n) * kSecond,
         {{"MESSAGE", "m" + std::to_string(1000 + n)}, {"SYSLOG_IDENTIFIER", "s"}, {"_PID", "1"}}});
  }
  write("system.journal", entries);
  // Every line is 32 code units; the 700th newest reaches the limit, in the second batch.
  const Text text = stringWithResultsOfVEKQuery(system_.system(), nullptr, 700 * 32, nullptr);
  EXPECT_TRUE(text.starts_with(u"...\n" + dateTextAt(500) + u" s[1]: m1500\n"));
  EXPECT_TRUE(text.ends_with(u"\n" + dateTextAt(1199) + u" s[1]: m2199"));
  EXPECT_EQ(text.size(), 700U * 32 + 699 + 4);
}

// The descriptors this process holds open now.
int openDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

struct DescriptorLimitCase {
  const char* name;
  // The limits the child sets, above the descriptors it holds open: the soft one, and the
  // hard one (0: left as it is).
  int softAbove;
  int hardAbove;
  // What the child finds: the newest lines without a hole, all of them ("whole") or fewer
  // ("cut"), and whether a log line says that files could not be opened.
  const char* expected;
  // Whether the journal takes every descriptor the process may have. The sanitizers' runtime
  // needs a free one for a pipe with which it checks memory before reading a type, and reports
  // a bad type where it has none: such a case is only meaningful in a build without them.
  bool takesEveryDescriptor;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

TEST_F(SystemLogJournalTest, ALowDescriptorLimitIsRaisedAndWhatStillCannotOpenIsSaid) {
  // 40 files whose entries interleave (entry n in file n % 40): the walk needs them all open.
  constexpr int kFiles = 40;
  constexpr int kEntries = 200;
  std::vector<std::vector<JournalEntry>> files(kFiles);
  for (int n = 0; n < kEntries; ++n) {
    files[n % kFiles].push_back(
        {kStart + static_cast<std::uint64_t>(n) * kSecond,
         {{"MESSAGE", "m" + std::to_string(1000 + n)}, {"SYSLOG_IDENTIFIER", "s"}, {"_PID", "1"}}});
  }
  for (int f = 0; f < kFiles; ++f)
    write("system@" + std::to_string(100 + f) + ".journal", files[f]);
  auto linesFrom = [](int first) {
    Text text;
    for (int n = first; n < kEntries; ++n) {
      text += (text.empty() ? u"" : u"\n") + dateTextAt(n) + u" s[1]: m" +
              textOf(std::to_string(1000 + n));
    }
    return text;
  };
  const DescriptorLimitCase cases[] = {
      {"a low soft limit under a high hard one", 8, 0, "newest whole silent", false},
      {"a hard limit too low for the files", 16, 16, "newest cut logged", true},
  };
  for (const DescriptorLimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (kSanitizedBuild && c.takesEveryDescriptor) continue;
    // Limits are the process's own: a child sets them, reads the item and reports.
    EXPECT_EXIT(
        {
          rlimit limit{};
          getrlimit(RLIMIT_NOFILE, &limit);
          const auto open = static_cast<rlim_t>(openDescriptors());
          limit.rlim_cur = open + c.softAbove;
          if (c.hardAbove != 0) limit.rlim_max = open + c.hardAbove;
          if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(2);
          const Text text = stringWithResultsOfVEKQuery(system_.system(), nullptr, 131072, nullptr);
          const int lines =
              text.empty() ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.end(), u'\n'));
          const bool newest = lines > 0 && text == linesFrom(kEntries - lines);
          const auto& log = system_.log().lines;
          const bool logged =
              log.size() == 1 && log[0].find("Too many open files") != std::string::npos;
          std::fprintf(stderr, "%s %s %s\n", newest ? "newest" : "other",
                       lines == kEntries ? "whole" : "cut", logged ? "logged" : "silent");
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), c.expected);
  }
}

TEST_F(SystemLogJournalTest, AnEmptyJournalGivesItemsWithEmptyContentsAndNoLogLine) {
  write("system.journal", {});  // a journal file without entries
  EXPECT_EQ(vekMessagesItem(system_.system(), 131072),
            expectedSystemLogItem(u"vek_messages_description", u"", std::nullopt));
  EXPECT_EQ(kernelMessagesItem(system_.system(), 32768),
            expectedSystemLogItem(u"kernel_log_description", u"", std::nullopt));
  EXPECT_TRUE(system_.log().lines.empty());
}

}  // namespace
}  // namespace logs
