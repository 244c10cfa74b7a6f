// vek-query over journal files (--journal-dir), which systemd-journal-remote builds in a
// temporary directory: the same lines and terms as for a native store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/journal_files.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace {

using qztest::runTool;
using qztest::ToolRun;

constexpr std::uint64_t kSecond = 1'000'000;
constexpr std::uint64_t kStart = 1797954397 * kSecond;  // 2026-12-22 15:46:37 UTC

TEST(VekQueryJournalTest, PrintsTheJournalsNewestEntriesAndSelectsByKeys) {
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  qztest::TempDir temp;
  const std::string journal = temp.makeDirectory("journal");
  ASSERT_EQ(qztest::writeJournal(
                journal + "/system.journal",
                {{kStart, {{"MESSAGE", "booting"}, {"SYSLOG_IDENTIFIER", "kernel"}}},
                 {kStart + kSecond, {{"MESSAGE", "started"}, {"_COMM", "cron"}, {"_PID", "9"}}},
                 {kStart + 2 * kSecond, {{"MESSAGE", "ok"}, {"SYSLOG_IDENTIFIER", "kernel"}}}}),
            "");
  const ToolRun all = runTool(temp, "vek-query", {"--journal-dir", journal, "--utc", "-n", "2"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out,
            "2026-12-22 15:46:38 cron[9]: started\n"
            "2026-12-22 15:46:39 kernel: ok\n");
  const ToolRun kernel =
      runTool(temp, "vek-query", {"--journal-dir", journal, "--utc", "Sender=kernel"});
  EXPECT_EQ(kernel.status, 0) << kernel.err;
  EXPECT_EQ(kernel.out,
            "2026-12-22 15:46:37 kernel: booting\n"
            "2026-12-22 15:46:39 kernel: ok\n");

  const ToolRun twice = runTool(temp, "vek-query", {"-d", journal, "--journal-dir", journal});
  EXPECT_EQ(twice.status, 2);
  EXPECT_TRUE(twice.err.starts_with("vek-query: more than one store named (see --help)\n"))
      << twice.err;
}

}  // namespace
