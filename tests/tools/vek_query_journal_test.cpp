// vek-query over journal files (--journal-dir), which systemd-journal-remote builds in a
// temporary directory: the same lines and terms as for a native store, and the journal's
// boots, chosen with --boot and listed with --list-boots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/journal_files.h"
#include "tests/support/run_tool.h"
#include "tests/support/scoped_tz.h"
#include "tests/support/temp_dir.h"

namespace {

using qztest::runTool;
using qztest::ToolRun;

// Entry times are counted in microseconds here, so kStart + n * kSecond lies n whole seconds after
// the start.
constexpr std::uint64_t kSecond = 1'000'000;
// The product, 1,797,954,397,000,000, does not fit in 32 bits; kSecond being a 64-bit value makes
// the whole multiplication 64-bit.
constexpr std::uint64_t kStart = 1797954397 * kSecond;  // 2026-12-22 15:46:37 UTC

TEST(VekQueryJournalTest, PrintsTheJournalsNewestEntriesAndSelectsByKeys) {
  // A missing journal builder fails the test instead of skipping it, and does so before any file
  // is written.
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  qztest::TempDir temp;
  const std::string journal = temp.makeDirectory("journal");
  // writeJournal returns an error text, so the empty string means success. The entry in the middle
  // has no SYSLOG_IDENTIFIER: its sender "cron" can come only from _COMM, and _PID gives the
  // "[9]". The two others have no _PID and print without brackets.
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
  // The term uses the tool's own key, Sender, for what the journal stores as SYSLOG_IDENTIFIER.
  // The cron entry between the two matches must drop out.
  const ToolRun kernel =
      runTool(temp, "vek-query", {"--journal-dir", journal, "--utc", "Sender=kernel"});
  EXPECT_EQ(kernel.status, 0) << kernel.err;
  EXPECT_EQ(kernel.out,
            "2026-12-22 15:46:37 kernel: booting\n"
            "2026-12-22 15:46:39 kernel: ok\n");

  // Both options name a store, so together they are a usage error (status 2), even with the same
  // directory behind them.
  const ToolRun twice = runTool(temp, "vek-query", {"-d", journal, "--journal-dir", journal});
  EXPECT_EQ(twice.status, 2);
  EXPECT_TRUE(twice.err.starts_with("vek-query: more than one store named (see --help)\n"))
      << twice.err;
}

TEST(VekQueryJournalTest, FollowingAJournalShowsTheEntriesOfANewFileOnce) {
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  qztest::TempDir temp;
  const std::string journal = temp.makeDirectory("journal");
  // Two entries stand in the first file so that "-n 1" has something to leave out: "old" must not
  // turn up in the output.
  ASSERT_EQ(qztest::writeJournal(
                journal + "/system@1.journal",
                {{kStart, {{"MESSAGE", "old"}, {"SYSLOG_IDENTIFIER", "cron"}}},
                 {kStart + kSecond, {{"MESSAGE", "newest"}, {"SYSLOG_IDENTIFIER", "cron"}}}}),
            "");
  // startTool does not wait for the end of the run, since a follower would not end by itself; the
  // test goes on beside it and reads what it prints.
  const ToolRun follower = qztest::startTool(
      temp, "vek-query", {"--journal-dir", journal, "-f", "-n", "1", "-o", "line"});
  const std::string out = qztest::toolFiles(temp, "run").out;
  // Waits up to 1000 times 10 ms, about ten seconds. The second file must not exist before the
  // first line is out, or "-n 1" could pick one of its entries as the newest and "newest" would
  // not be printed.
  for (int tries = 0; tries < 1000 && qztest::readWholeFile(out).empty(); ++tries) usleep(10000);
  // A new file, as the journal daemon starts one, with two entries equal but for their time.
  ASSERT_EQ(qztest::writeJournal(
                journal + "/system@2.journal",
                {{kStart + 2 * kSecond, {{"MESSAGE", "again"}, {"SYSLOG_IDENTIFIER", "cron"}}},
                 {kStart + 3 * kSecond, {{"MESSAGE", "again"}, {"SYSLOG_IDENTIFIER", "cron"}}}}),
            "");
  // Three line ends are awaited: "newest" and the two "again". When the time runs out the test
  // still goes on, and the comparison at the end shows what is missing.
  for (int tries = 0; tries < 1000; ++tries) {
    const std::string printed = qztest::readWholeFile(out);
    if (std::count(printed.begin(), printed.end(), '\n') >= 3) break;
    usleep(10000);
  }
  // The follower runs until a signal ends it, so the signal has to come before finishTool; ending
  // this way counts as success, status 0.
  kill(follower.pid, SIGTERM);
  const ToolRun ended = qztest::finishTool(temp, follower);
  EXPECT_EQ(ended.status, 0) << ended.err;
  const std::string boot = std::string("\t_BOOT_ID=") + qztest::kJournalBootId + "\n";
  // The two "again" lines differ in Time alone, ...399 and ...400. Taking them for one entry, or
  // printing the new file twice, would both change this text.
  EXPECT_EQ(ended.out, "Message=newest\tSender=cron\tTime=1797954398\tTimeNanoSec=0" + boot +
                           "Message=again\tSender=cron\tTime=1797954399\tTimeNanoSec=0" + boot +
                           "Message=again\tSender=cron\tTime=1797954400\tTimeNanoSec=0" + boot);
}

TEST(VekQueryJournalTest, TheKernelOptionTakesWhatTheKernelLoggedNotWhatANameClaims) {
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  qztest::TempDir temp;
  const std::string journal = temp.makeDirectory("journal");
  // "real" and "forged" agree in identifier and priority and differ in _TRANSPORT, so that field
  // alone can decide between them. "calm" has no _TRANSPORT at all.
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
  // A level takes itself and the more urgent, lower numbers: "crit" is 2 and takes both
  // kernel-named entries, whatever their transport. Level 6 would take all three, so in the third
  // case it is --since that leaves "calm" alone, with its own second still inside the range.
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
  // The archive gets the numbers 0 to 1499 and the current file 1500 to 2999, so the archive is
  // older throughout.
  for (const auto& [file, first] :
       {std::pair(archive, 0), std::pair(journal + "/system.journal", 1500)}) {
    std::vector<qztest::JournalEntry> entries;
    for (int n = first; n < first + 1500; ++n) {
      // The number is both the text and the offset in seconds, which makes the order of the
      // numbers the order in time.
      entries.push_back({kStart + static_cast<std::uint64_t>(n) * kSecond,
                         {{"MESSAGE", std::to_string(n)}, {"SYSLOG_IDENTIFIER", "cron"}}});
    }
    ASSERT_EQ(qztest::writeJournal(file, entries), "");
  }
  // "-n 0" lifts the limit, and JSON puts one entry on a line, so counting line ends counts
  // entries.
  const std::vector<std::string> arguments = {"--journal-dir", journal, "-n", "0", "-o", "json"};
  // This run has to come before the damage: its output is what the damaged run is compared with at
  // the end.
  const ToolRun whole = runTool(temp, "vek-query", arguments);
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  EXPECT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 3000);

  // A bad block in the archive: the newer file's entries and those of the archive up to the
  // damage are printed, then one line names the archive.
  const std::size_t arrays = qztest::entryArrayCount(archive);
  // With two or more arrays, arrays / 2 is at least 1; for 7 arrays it is 3. The damage then falls
  // inside the chain and leaves part of the archive readable.
  ASSERT_GE(arrays, 2U);
  ASSERT_TRUE(qztest::damageEntryArray(archive, arrays / 2));
  // Partial success: the readable entries still go to standard output, while status 1 and the
  // error line tell that some are gone.
  const ToolRun damaged = runTool(temp, "vek-query", arguments);
  EXPECT_EQ(damaged.status, 1);
  // The text in the parentheses is the reason for the failure; it is left out of the comparison,
  // which checks what stands before and after it.
  EXPECT_TRUE(damaged.err.starts_with("vek-query: journal: cannot read " + archive + " ("))
      << damaged.err;
  EXPECT_TRUE(damaged.err.ends_with("): its older entries are left out\n")) << damaged.err;
  EXPECT_EQ(std::count(damaged.err.begin(), damaged.err.end(), '\n'), 1) << damaged.err;
  // At least 1500, since the newer file is whole; fewer than 3000, since otherwise the damage
  // would have cost nothing and the test would prove nothing.
  const std::size_t printed = std::count(damaged.out.begin(), damaged.out.end(), '\n');
  EXPECT_GE(printed, 1500U);
  EXPECT_LT(printed, 3000U);
  // The count alone would accept a run that skipped the bad block and went on with older entries;
  // being a suffix of the whole output rules that out.
  EXPECT_TRUE(whole.out.ends_with(damaged.out)) << "the newest entries, without a hole";
}

// Three boots of two entries each, a second apart: "a1" (priority 3) and "a2" (6) of boot
// aaaa..., "b1" (2) and "b2" (6) of bbbb..., "c1" (6) and "c2" (0) of cccc..., the newest.
class VekQueryBootTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps googletest from running the test body, so no test queries a
  // half-built journal.
  void SetUp() override {
    ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
    std::vector<qztest::JournalEntry> entries;
    std::vector<qztest::JournalClock> clocks;
    const char* priorities[] = {"3", "6", "2", "6", "6", "0"};
    // n / 2 chooses the boot and n % 2 the place in it: n = 3 gives boot 'b', message "b2",
    // priority "6" and the time kStart + 3 s.
    for (int n = 0; n < 6; ++n) {
      const char boot = static_cast<char>('a' + n / 2);
      entries.push_back({kStart + static_cast<std::uint64_t>(n) * kSecond,
                         {{"MESSAGE", std::string{boot} + std::to_string(n % 2 + 1)},
                          {"SYSLOG_IDENTIFIER", "app"},
                          {"PRIORITY", priorities[n]}}});
      // One clock is pushed for each entry, at the same index. Its count starts over in every
      // boot, 1 s then 2 s, while the entry times run on. The letters a, b and c are hex digits,
      // so 32 of them form a boot ID.
      clocks.push_back({static_cast<std::uint64_t>(n % 2 + 1) * kSecond, std::string(32, boot)});
    }
    ASSERT_EQ(qztest::writeJournal(journal_ + "/system.journal", entries, clocks), "");
  }

  // The common options go in front, so an "-o" from the caller comes later and wins over "-o
  // json". The status is left to the caller, which lets the error tests use this too.
  ToolRun query(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--journal-dir", journal_, "--utc", "-o", "json"});
    return runTool(temp_, "vek-query", arguments);
  }

  // The MESSAGE values of the JSON lines of a run, in their order.
  static std::vector<std::string> messagesOf(const std::string& out) {
    std::vector<std::string> messages;
    // The searched text is 11 characters long, hence the step to the value's start. A value ends
    // at the next quote, which suits the plain texts of this fixture; an escaped quote would cut
    // it short.
    for (std::size_t at = 0; (at = out.find("\"Message\":\"", at)) != std::string::npos;) {
      at += 11;
      messages.push_back(out.substr(at, out.find('"', at) - at));
    }
    return messages;
  }

  qztest::TempDir temp_;
  // Initialized from temp_, so it must stay declared after it.
  std::string journal_ = temp_.makeDirectory("journal");
};

TEST_F(VekQueryBootTest, BootNamesOneBootByIndexOrIdAndNarrowsWithTheOtherOptions) {
  using Messages = std::vector<std::string>;
  // 0 or no value means the newest boot, negative numbers count back from it, and positive ones
  // count from the oldest, so 1 and -2 are the same boot here. An ID matches in capitals and with
  // dashes. The boot holds for both sides of "+", which drops "b1" from "Message=a2 + Message=b1"
  // in boot -2. No entry has a _TRANSPORT, so "-k" finds nothing, and that is still a success.
  const std::pair<std::vector<std::string>, Messages> cases[] = {
      {{"--boot"}, {"c1", "c2"}},
      {{"-b"}, {"c1", "c2"}},
      {{"-b", "0"}, {"c1", "c2"}},
      {{"--boot", "-1"}, {"b1", "b2"}},
      {{"-b-2"}, {"a1", "a2"}},
      {{"--boot=1"}, {"a1", "a2"}},
      {{"-b", "BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB"}, {"b1", "b2"}},
      {{"-b", "-1", "-p", "err"}, {"b1"}},
      {{"-p", "err", "--boot"}, {"c2"}},
      {{"-b", "-2", "Message=a2", "+", "Message=b1"}, {"a2"}},
      {{"-b", "-1", "-S", "2026-12-22 15:46:40"}, {"b2"}},
      {{"-b", "-1", "-n", "1", "-r", "-k"}, {}},
  };
  for (const auto& [arguments, expected] : cases) {
    std::string trace;
    for (const std::string& argument : arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    const ToolRun run = query(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(messagesOf(run.out), expected) << run.out;
  }
}

TEST_F(VekQueryBootTest, ABootTheJournalLacksOrABadFormIsAUsageErrorNamingIt) {
  // With three boots, -2 to 0 and 1 to 3 exist; -3 and 4 are the first numbers past either end.
  // The ID of 32 'd' is well formed but absent, while the one ending in 'g' is no ID at all, which
  // gives a different message. The escape byte must come out as the text \x1B, so that it cannot
  // drive the terminal.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-b", "-3"},
       "vek-query: --boot \"-3\": no boot -3: the store holds 3 boots (see --help)\n"},
      {{"--boot=4"}, "vek-query: --boot \"4\": no boot 4: the store holds 3 boots (see --help)\n"},
      {{"--boot", std::string(32, 'd')},
       "vek-query: --boot \"" + std::string(32, 'd') + "\": no boot " + std::string(32, 'd') +
           " in the store (see --help)\n"},
      {{"--boot=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaag"},
       "vek-query: bad boot \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaag\" (0, -N, N or a boot ID of 32 hex "
       "digits) (see --help)\n"},
      {{"-b\x1b[2J"},
       "vek-query: bad boot \"\\x1B[2J\" (0, -N, N or a boot ID of 32 hex digits) (see --help)\n"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(error);
    const ToolRun run = query(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, error);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(VekQueryBootTest, ListBootsGivesEachBootOldestFirstAsTextLinesOrJson) {
  const std::string a(32, 'a'), b(32, 'b'), c(32, 'c');
  // Called without query(), whose "-o json" would replace the text form tested here.
  const ToolRun text =
      runTool(temp_, "vek-query", {"--journal-dir", journal_, "--utc", "--list-boots"});
  EXPECT_EQ(text.status, 0) << text.err;
  // Indexes are padded to the width of "-2", so 0 gets a leading space. The two times are those of
  // the boot's first and last entry.
  EXPECT_EQ(text.out, "-2 " + a + " 2026-12-22 15:46:37 2026-12-22 15:46:38\n" + "-1 " + b +
                          " 2026-12-22 15:46:39 2026-12-22 15:46:40\n" + " 0 " + c +
                          " 2026-12-22 15:46:41 2026-12-22 15:46:42\n");
  // Local time by default, newest first with -r.
  const qztest::ScopedTz eastern("JST-9");
  // In a POSIX TZ value the sign is reversed: "JST-9" is nine hours ahead of UTC, so 15:46:41
  // becomes 00:46:41 on the next day. "--utc" is left out for that reason.
  const ToolRun local =
      runTool(temp_, "vek-query", {"--journal-dir", journal_, "--list-boots", "-r"});
  EXPECT_EQ(local.status, 0) << local.err;
  EXPECT_EQ(local.out, " 0 " + c + " 2026-12-23 00:46:41 2026-12-23 00:46:42\n" + "-1 " + b +
                           " 2026-12-23 00:46:39 2026-12-23 00:46:40\n" + "-2 " + a +
                           " 2026-12-23 00:46:37 2026-12-23 00:46:38\n");

  // The list is one JSON array spread over lines, a boot on each. Its times are Unix seconds, and
  // the index is a string without padding.
  const ToolRun json = query({"--list-boots"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "[{\"Index\":\"-2\",\"Boot\":\"" + a +
                          "\",\"FirstTime\":\"1797954397\",\"LastTime\":\"1797954398\"},\n"
                          " {\"Index\":\"-1\",\"Boot\":\"" +
                          b +
                          "\",\"FirstTime\":\"1797954399\",\"LastTime\":\"1797954400\"},\n"
                          " {\"Index\":\"0\",\"Boot\":\"" +
                          c + "\",\"FirstTime\":\"1797954401\",\"LastTime\":\"1797954402\"}]\n");

  // This "-o line" follows the "-o json" that query() puts in front, and the later one counts.
  const ToolRun lines = query({"--list-boots", "-o", "line"});
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_TRUE(lines.out.starts_with("Index=-2\tBoot=" + a +
                                    "\tFirstTime=1797954397\tLastTime=1797954398\n"))
      << lines.out;
}

}  // namespace
