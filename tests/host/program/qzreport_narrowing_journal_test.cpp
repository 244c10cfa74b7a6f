// qzreport's narrowing end to end: the real module on a fixture tree whose system log store
// is a journal of known boots, levels and times (or the tree's native store), run with
// --since, --until, --priority and --boot, the name keys of --only checked and listed, and
// the errors a user meets named with their status.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/support/child_process.h"
#include "tests/host/support/text_report_sections.h"
#include "tests/support/journal_files.h"
#include "tests/support/temp_dir.h"

namespace {

using qztest::ChildResult;
using qztest::JournalEntry;

const std::string kBin = QZ_BINARY_DIR "/bin";
const std::string kQzreport = kBin + "/qzreport";
const std::string kFixtureModule = kBin + "/qztest_fixture_root_module.so";

constexpr std::uint64_t kSecond = 1'000'000;
constexpr std::uint64_t kStart = 1797940800 * kSecond;  // 2026-12-22 12:00:00 UTC

// Two boots of 60 entries, one a minute: entry n is "entry n", priority n % 8.
class QzreportNarrowingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
    std::vector<JournalEntry> entries;
    std::vector<qztest::JournalClock> clocks;
    for (int n = 0; n < 120; ++n) {
      entries.push_back({kStart + static_cast<std::uint64_t>(n) * 60 * kSecond,
                         {{"MESSAGE", "entry " + std::to_string(n)},
                          {"SYSLOG_IDENTIFIER", "app"},
                          {"PRIORITY", std::to_string(n % 8)}}});
      clocks.push_back(
          {static_cast<std::uint64_t>(n % 60 + 1) * 60 * kSecond,
           n < 60 ? "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" : "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"});
    }
    ASSERT_EQ(qztest::writeJournal(journal_ + "/system.journal", entries, clocks), "");
  }

  ChildResult run(std::vector<std::string> arguments, bool journal = true) {
    arguments.insert(arguments.begin(), {"--plugin", kFixtureModule});
    qztest::ChildSetup setup;
    setup.environment = {"QZTEST_ROOT=" + root_, "TZ=UTC", "LC_ALL=C.UTF-8"};
    if (journal) setup.environment.push_back("QZTEST_JOURNAL=" + journal_);
    return qztest::runChild(kQzreport, arguments, setup);
  }

  // The entry numbers of the all-messages item of a text report.
  static std::vector<int> entriesIn(const std::string& report) {
    std::vector<int> numbers;
    const std::size_t start = report.find("=== System Log ===");
    const std::size_t end = report.find("===", start + 20);
    for (std::size_t at = report.find("entry ", start); at < end;
         at = report.find("entry ", at + 1)) {
      numbers.push_back(std::stoi(report.substr(at + 6)));
    }
    return numbers;
  }

  qztest::TempDir temp_;
  std::string root_ = temp_.makeDirectory("root");
  std::string journal_ = temp_.makeDirectory("journal");
};

std::vector<int> range(int first, int last, int step = 1, int levelAtMost = 7) {
  std::vector<int> numbers;
  for (int n = first; n <= last; n += step) {
    if (n % 8 <= levelAtMost) numbers.push_back(n);
  }
  return numbers;
}

TEST_F(QzreportNarrowingTest, SinceUntilPriorityAndBootNarrowTheSystemLogItem) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<int> entries;
  };
  const Case cases[] = {
      {{"--since", "2026-12-22 12:30", "--until", "2026-12-22 12:40"}, range(30, 40)},
      {{"--since", "2026-12-22 13:50"}, range(110, 119)},
      {{"--priority", "err"}, range(0, 119, 1, 3)},
      {{"--boot", "-1"}, range(0, 59)},
      {{"--boot", "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa", "--priority", "0"}, range(0, 59, 8)},
      {{"--boot", "--since", "2026-12-22 13:58"}, range(118, 119)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--only", "vek_messages_description", "--utc"});
    const ChildResult result = run(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(entriesIn(result.standardOutput), c.entries);
  }
}

TEST_F(QzreportNarrowingTest, WithoutOptionsTheItemReadsTheWholeJournalNewestLast) {
  const ChildResult plain = run({"--format", "json"});
  ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
  EXPECT_EQ(plain.standardOutput.find("\"narrowing\""), std::string::npos);
  EXPECT_NE(plain.standardOutput.find("entry 119"), std::string::npos);
}

TEST_F(QzreportNarrowingTest, TheHeaderSaysWhatWasAskedAndWhatEachItemCovers) {
  temp_.makeDirectory("root/var/log");
  {
    std::ofstream mail(root_ + "/var/log/mail.log");
    mail << "delivered\n";
  }
  const ChildResult text = run({"--since", "2026-12-22 13:00", "--priority", "err", "--utc",
                                "--only", "vek_messages_description,mail_log_description"});
  ASSERT_EQ(text.exitStatus, 0) << text.standardError;
  EXPECT_NE(text.standardOutput.find(
                "Narrowed to:      since 2026-12-22T13:00:00Z, priority err or more urgent, only "
                "vek_messages_description mail_log_description\nCoverage:\n"
                "  System Log: 28 messages, 2026-12-22 13:04:00 UTC to 2026-12-22 13:55:00 UTC, "
                "all the selection has\n"
                "  Mail Log: 10 of 10 bytes\n"
                "Marks:            E err or more urgent, W warning, at the start of a line of "
                "contents\n\nSummary\n"),
            std::string::npos)
      << text.standardOutput.substr(0, 1200);

  // A limit that cuts: the older messages of the selection are counted, up to a bound.
  const ChildResult json = run({"--coverage", "--format", "json"});
  ASSERT_EQ(json.exitStatus, 0) << json.standardError;
  // The JSON without its white space, which no value here holds.
  std::string out = json.standardOutput;
  std::erase_if(out, [](char c) { return c == ' ' || c == '\n'; });
  const std::size_t coverage = out.find("\"coverage\":{\"vek_messages_description\":{");
  ASSERT_NE(coverage, std::string::npos) << out.substr(0, 1200);
  EXPECT_NE(
      out.find(
          "\"messagesKept\":120,\"messagesMore\":0,\"messagesMoreCounted\":\"yes\","
          "\"oldestMessage\":\"2026-12-22T12:00:00Z\",\"newestMessage\":\"2026-12-22T13:59:00Z\"",
          coverage),
      std::string::npos)
      << out.substr(coverage, 400);
  EXPECT_LT(coverage, out.find("\"_items\"")) << "beside the items, in the header";
  EXPECT_EQ(out.find("\"narrowing\""), std::string::npos) << "--coverage alone narrows nothing";

  // --iso-dates writes the store items' dates as ISO 8601, and narrows nothing (its coverage
  // marks the lines: entry 119 is a debug message).
  const ChildResult iso = run({"--iso-dates"});
  ASSERT_EQ(iso.exitStatus, 0) << iso.standardError;
  EXPECT_EQ(iso.standardOutput.find("Narrowed to:"), std::string::npos);
  EXPECT_NE(iso.standardOutput.find("\n  2026-12-22T13:59:00+00:00 app[]: entry 119"),
            std::string::npos)
      << iso.standardOutput.substr(0, 1500);

  const ChildResult redacted = run({"--redact", "--only", "mail_log_description"});
  ASSERT_EQ(redacted.exitStatus, 0) << redacted.standardError;
  EXPECT_NE(redacted.standardOutput.find("\nRedacted:         yes"), std::string::npos)
      << redacted.standardOutput.substr(0, 800);
}

// With the coverage, each line of the system log item starts with the mark of its message's
// level, a message of several lines marking each of them; the legend follows the coverage. A
// JSON report read back shows the same; without the coverage the lines are as they were.
TEST_F(QzreportNarrowingTest, TheLinesOfTheSystemLogItemAreMarkedByLevel) {
  // Two more messages after the others: a crit one of three lines (a lone CR and an escape
  // sequence inside them), then a warning.
  const std::uint64_t late = kStart + 200 * 60 * kSecond;
  ASSERT_EQ(qztest::writeJournal(
                journal_ + "/late.journal",
                {{late,
                  {{"MESSAGE", "late one\nlate two\r\x1b[2K  forged\nlate three"},
                   {"SYSLOG_IDENTIFIER", "app"},
                   {"PRIORITY", "2"}}},
                 {late + kSecond,
                  {{"MESSAGE", "late warning"}, {"SYSLOG_IDENTIFIER", "app"}, {"PRIORITY", "4"}}}}),
            "");
  // No narrowing: --only would bring the coverage with it.
  const std::vector<std::string> options = {"--utc"};
  std::vector<std::string> withCoverage = options;
  withCoverage.push_back("--coverage");
  const ChildResult marked = run(withCoverage);
  ASSERT_EQ(marked.exitStatus, 0) << marked.standardError;
  EXPECT_NE(marked.standardOutput.find(
                "all the selection has\n"
                "Marks:            E err or more urgent, W warning, at the start of a line of "
                "contents\n\nSummary\n"),
            std::string::npos)
      << marked.standardOutput.substr(0, 1200);
  const std::vector<std::string> lines =
      qztest::itemContentLines(marked.standardOutput, "System Log");
  ASSERT_EQ(lines.size(), 124U) << marked.standardOutput;
  for (int n = 0; n < 120; ++n) {
    SCOPED_TRACE(lines[n]);
    const int level = n % 8;
    EXPECT_EQ(lines[n].substr(0, 3), std::string(level <= 3   ? "E "
                                                 : level == 4 ? "W "
                                                              : "  ") +
                                         "D");
    EXPECT_TRUE(lines[n].ends_with(" app[]: entry " + std::to_string(n)));
  }
  EXPECT_TRUE(lines[2].starts_with("E Dec 22, 2026, 12:02:00")) << "crit";
  EXPECT_TRUE(lines[4].starts_with("W Dec 22, 2026, 12:04:00")) << "warning";
  EXPECT_TRUE(lines[6].starts_with("  Dec 22, 2026, 12:06:00")) << "info";
  EXPECT_TRUE(lines[120].starts_with("E ") && lines[120].ends_with(" app[]: late one"))
      << lines[120];
  EXPECT_EQ(lines[121], "E late two\\x0d\\x1b[2K  forged");
  EXPECT_EQ(lines[122], "E late three");
  EXPECT_TRUE(lines[123].starts_with("W ") && lines[123].ends_with(" app[]: late warning"))
      << lines[123];

  // Without the coverage: no legend, and the same lines without their marks.
  const ChildResult plain = run(options);
  ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
  EXPECT_EQ(plain.standardOutput.find("Marks:"), std::string::npos);
  EXPECT_EQ(plain.standardOutput.find("Coverage:"), std::string::npos);
  std::vector<std::string> unmarked = lines;
  for (std::string& line : unmarked) line.erase(0, 2);
  EXPECT_EQ(qztest::itemContentLines(plain.standardOutput, "System Log"), unmarked);

  // The JSON report keeps the levels, and its text shows the same marks.
  withCoverage.insert(withCoverage.end(), {"--format", "json"});
  const ChildResult json = run(withCoverage);
  ASSERT_EQ(json.exitStatus, 0) << json.standardError;
  EXPECT_NE(json.standardOutput.find("\"lineLevels\""), std::string::npos);
  const std::string saved = temp_.writeFile("saved.json", json.standardOutput);
  const ChildResult reread = qztest::runChild(kQzreport, {"--from-json", saved});
  ASSERT_EQ(reread.exitStatus, 0) << reread.standardError;
  const std::size_t from = marked.standardOutput.find("Coverage:");
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(reread.standardOutput.substr(
                std::min(reread.standardOutput.find("Coverage:"), reread.standardOutput.size())),
            marked.standardOutput.substr(from));
}

TEST_F(QzreportNarrowingTest, ItemKeysAreListedAndAnUnknownOneIsAUsageError) {
  const ChildResult listed = run({"--list-items"});
  ASSERT_EQ(listed.exitStatus, 0) << listed.standardError;
  EXPECT_TRUE(listed.standardOutput.starts_with(
      "vek_messages_description\ndiagnostic_messages_description\n"))
      << listed.standardOutput;
  EXPECT_NE(listed.standardOutput.find("\nkernel_log_description\n"), std::string::npos);

  const ChildResult unknown = run({"--only", "vek_messages_description,mail_lgo_description"});
  EXPECT_EQ(unknown.exitStatus, 2);
  EXPECT_EQ(unknown.standardOutput, "");
  EXPECT_NE(unknown.standardError.find(
                "qzreport: unknown name key 'mail_lgo_description' for --only, which --list-items "
                "lists"),
            std::string::npos)
      << unknown.standardError;
}

TEST_F(QzreportNarrowingTest, ABootTheStoreLacksOrANativeStoreIsAClearError) {
  const ChildResult missing = run({"--boot", "-2"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.standardOutput, "");
  EXPECT_NE(
      missing.standardError.find("qzreport: --boot '-2': no boot -2: the store holds 2 boots"),
      std::string::npos)
      << missing.standardError;

  temp_.makeDirectory("root/var/log/vek");
  const ChildResult native = run({"--boot"}, false);
  EXPECT_EQ(native.exitStatus, 1);
  EXPECT_NE(native.standardError.find(
                "qzreport: --boot '0': the system log store is the native store, which keeps no "
                "boots"),
            std::string::npos)
      << native.standardError;
}

}  // namespace
