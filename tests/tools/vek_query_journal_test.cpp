// vek-query over journal files (--journal-dir), which systemd-journal-remote builds in a
// temporary directory: the same lines and terms as for a native store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <utility>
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

TEST(VekQueryJournalTest, FollowingAJournalShowsTheEntriesOfANewFileOnce) {
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  qztest::TempDir temp;
  const std::string journal = temp.makeDirectory("journal");
  ASSERT_EQ(qztest::writeJournal(
                journal + "/system@1.journal",
                {{kStart, {{"MESSAGE", "old"}, {"SYSLOG_IDENTIFIER", "cron"}}},
                 {kStart + kSecond, {{"MESSAGE", "newest"}, {"SYSLOG_IDENTIFIER", "cron"}}}}),
            "");
  const ToolRun follower = qztest::startTool(
      temp, "vek-query", {"--journal-dir", journal, "-f", "-n", "1", "-o", "line"});
  const std::string out = qztest::toolFiles(temp, "run").out;
  for (int tries = 0; tries < 1000 && qztest::readWholeFile(out).empty(); ++tries) usleep(10000);
  // A new file, as the journal daemon starts one, with two entries equal but for their time.
  ASSERT_EQ(qztest::writeJournal(
                journal + "/system@2.journal",
                {{kStart + 2 * kSecond, {{"MESSAGE", "again"}, {"SYSLOG_IDENTIFIER", "cron"}}},
                 {kStart + 3 * kSecond, {{"MESSAGE", "again"}, {"SYSLOG_IDENTIFIER", "cron"}}}}),
            "");
  for (int tries = 0; tries < 1000; ++tries) {
    const std::string printed = qztest::readWholeFile(out);
    if (std::count(printed.begin(), printed.end(), '\n') >= 3) break;
    usleep(10000);
  }
  kill(follower.pid, SIGTERM);
  const ToolRun ended = qztest::finishTool(temp, follower);
  EXPECT_EQ(ended.status, 0) << ended.err;
  const std::string boot = std::string("\t_BOOT_ID=") + qztest::kJournalBootId + "\n";
  EXPECT_EQ(ended.out, "Message=newest\tSender=cron\tTime=1797954398\tTimeNanoSec=0" + boot +
                           "Message=again\tSender=cron\tTime=1797954399\tTimeNanoSec=0" + boot +
                           "Message=again\tSender=cron\tTime=1797954400\tTimeNanoSec=0" + boot);
}

TEST(VekQueryJournalTest, TheKernelOptionTakesWhatTheKernelLoggedNotWhatANameClaims) {
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  qztest::TempDir temp;
  const std::string journal = temp.makeDirectory("journal");
  ASSERT_EQ(qztest::writeJournal(
                journal + "/system.journal",
                {{kStart,
                  {{"MESSAGE", "real"},
                   {"SYSLOG_IDENTIFIER", "kernel"},
                   {"_TRANSPORT", "kernel"},
                   {"PRIORITY", "2"}}},
                 {kStart + kSecond,
                  {{"MESSAGE", "forged"},
                   {"SYSLOG_IDENTIFIER", "kernel"},
                   {"_TRANSPORT", "syslog"},
                   {"PRIORITY", "2"}}},
                 {kStart + 2 * kSecond,
                  {{"MESSAGE", "calm"}, {"SYSLOG_IDENTIFIER", "cron"}, {"PRIORITY", "6"}}}}),
            "");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-k"}, "2026-12-22 15:46:37 kernel: real\n"},
      {{"-p", "crit"}, "2026-12-22 15:46:37 kernel: real\n2026-12-22 15:46:38 kernel: forged\n"},
      {{"-p", "6", "-S", "2026-12-22 15:46:39"}, "2026-12-22 15:46:39 cron: calm\n"},
      {{"-t", "cron"}, "2026-12-22 15:46:39 cron: calm\n"},
  };
  for (const auto& [arguments, expected] : cases) {
    SCOPED_TRACE(arguments[0]);
    std::vector<std::string> all = {"--journal-dir", journal, "--utc"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ToolRun run = runTool(temp, "vek-query", all);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
  }
}

TEST(VekQueryJournalTest, WhatTheJournalCannotReadIsToldAndTheStatusSaysSo) {
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  qztest::TempDir temp;
  const std::string journal = temp.makeDirectory("journal");
  // An archive and the file after it, 1500 entries each.
  const std::string archive = journal + "/system@0001.journal";
  for (const auto& [file, first] :
       {std::pair(archive, 0), std::pair(journal + "/system.journal", 1500)}) {
    std::vector<qztest::JournalEntry> entries;
    for (int n = first; n < first + 1500; ++n) {
      entries.push_back({kStart + static_cast<std::uint64_t>(n) * kSecond,
                         {{"MESSAGE", std::to_string(n)}, {"SYSLOG_IDENTIFIER", "cron"}}});
    }
    ASSERT_EQ(qztest::writeJournal(file, entries), "");
  }
  const std::vector<std::string> arguments = {"--journal-dir", journal, "-n", "0", "-o", "json"};
  const ToolRun whole = runTool(temp, "vek-query", arguments);
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  EXPECT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 3000);

  // A bad block in the archive: the newer file's entries and those of the archive up to the
  // damage are printed, then one line names the archive.
  const std::size_t arrays = qztest::entryArrayCount(archive);
  ASSERT_GE(arrays, 2U);
  ASSERT_TRUE(qztest::damageEntryArray(archive, arrays / 2));
  const ToolRun damaged = runTool(temp, "vek-query", arguments);
  EXPECT_EQ(damaged.status, 1);
  EXPECT_TRUE(damaged.err.starts_with("vek-query: journal: cannot read " + archive + " ("))
      << damaged.err;
  EXPECT_TRUE(damaged.err.ends_with("): its older entries are left out\n")) << damaged.err;
  EXPECT_EQ(std::count(damaged.err.begin(), damaged.err.end(), '\n'), 1) << damaged.err;
  const std::size_t printed = std::count(damaged.out.begin(), damaged.out.end(), '\n');
  EXPECT_GE(printed, 1500U);
  EXPECT_LT(printed, 3000U);
  EXPECT_TRUE(whole.out.ends_with(damaged.out)) << "the newest entries, without a hole";
}

}  // namespace
