// qzreport's findings end to end: the real module on a fixture tree whose logs hold known
// failures, in every format; the options that turn findings off, choose rules and name the
// site's folder; a bad site rule as one line on standard error with the report still made;
// and a saved report whose findings come back in every format.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/host/support/child_process.h"
#include "tests/host/support/json_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using qztest::ChildResult;
using qztest::JsonValue;

// The two paths below are built from this string when the program starts. Initialisation within a
// file follows the order of definition, so this constant must stay above them.
const std::string kBin = QZ_BINARY_DIR "/bin";
const std::string kQzreport = kBin + "/qzreport";
const std::string kFixtureModule = kBin + "/qztest_fixture_root_module.so";

// The install log (the third item of the fixture's report) and the mail log (the second).
constexpr const char* kInstallLog =
    "Dec 24 09:13:02 web3 kernel: Out of memory: Killed process 4242 (postgres) total-vm:1kB\n"
    "Dec 24 09:13:05 web3 kernel: EXT4-fs (sda1): Remounting filesystem read-only\n"
    "Dec 24 09:20:00 web3 kernel: <script>alert(1)</script> ordinary line\n"
    "Dec 24 14:02:11 web3 kernel: Out of memory: Killed process 5150 (java) total-vm:1kB\n";
constexpr const char* kMailLog =
    "Dec 24 10:00:00 web3 postfix/local[12]: cannot write: No space left on device\n";

// The lines qzreport itself wrote to standard error (the module logs lines of its own).
std::string programLines(const std::string& standardError) {
  std::string lines;
  std::istringstream in(standardError);
  for (std::string line; std::getline(in, line);) {
    // getline strips the newline and it is put back here, so an expected text ends in a newline,
    // and an empty result means the program itself wrote nothing.
    if (line.starts_with("qzreport: ")) lines += line + "\n";
  }
  return lines;
}

// GoogleTest makes a new fixture object for each test, so files a test adds or overwrites do not
// reach the next one. A test changes the tree first and then calls run, which starts qzreport as a
// child process and returns its exit status, output and error text.
class QzreportFindingsTest : public testing::Test {
 protected:
  void SetUp() override {
    fixture_.writeFile("root/var/log/install.log", kInstallLog);
    fixture_.writeFile("root/var/log/mail.log", kMailLog);
    // Empty unless a test writes a rule file into it, so by default only the built-in rules apply.
    fixture_.makeDirectory("site");
    // With this folder in the tree and no journal named in the environment, the module reads its
    // native log store. The store is empty here, so the findings come from the plain log files.
    fixture_.makeDirectory("root/var/log/vek");
  }

  ChildResult run(std::vector<std::string> arguments) {
    qztest::ChildSetup setup;
    // The module reads its logs below this root instead of the machine's own.
    setup.environment = {"QZTEST_ROOT=" + fixture_.pathOf("root")};
    arguments.insert(arguments.begin(), {"--plugin", kFixtureModule});
    // The machine's own /etc/qzlogs/findings.d must not change what a test sees.
    if (std::find(arguments.begin(), arguments.end(), "--no-findings") == arguments.end() &&
        std::find(arguments.begin(), arguments.end(), "--findings-dir") == arguments.end()) {
      // Added only when the test passed neither option. The search compares whole arguments, so a
      // test that wants another folder must pass the option and its path as two separate strings.
      arguments.insert(arguments.end(), {"--findings-dir", fixture_.pathOf("site")});
    }
    return qztest::runChild(kQzreport, arguments, setup);
  }

  qztest::TempDir fixture_;
};

TEST_F(QzreportFindingsTest, TheTextFormatHasASectionAfterTheSummary) {
  const ChildResult result = run({});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(programLines(result.standardError), "");
  // Findings are ordered by severity, the critical ones before the error one. A finding of a
  // single line has no Last row, as the second block shows. The count is 3 although two are
  // spelled out here; the third, from the mail log, is checked on its own below.
  const std::string expected =
      "\nFindings: 3\n"
      "[critical] The out-of-memory killer ended a process: 2 lines (oom-kill)\n"
      "  First:  Install Log, line 1\n"
      "  Last:   Install Log, line 4\n"
      "  Detail: postgres (pid 4242), java (pid 5150)\n"
      "  Hint:   Memory ran out; check which process grew, the machine's swap and the memory "
      "limits of its units.\n"
      "[critical] A file system was remounted read-only: 1 line (fs-read-only)\n"
      "  First:  Install Log, line 2\n"
      "  Detail: sda1\n";
  const std::string& text = result.standardOutput;
  const std::size_t findings = text.find(expected);
  ASSERT_NE(findings, std::string::npos) << text.substr(0, 1500);
  // find gives npos, the largest value, for a missing heading, so this check also fails when there
  // is no summary at all.
  EXPECT_LT(text.find("\nSummary\n"), findings);
  EXPECT_GT(text.find("\nLogs report: "), findings);
  EXPECT_NE(text.find("[error] No space left on a device: 1 line (no-space)\n"
                      "  First:  Mail Log, line 1\n"),
            std::string::npos);
}

TEST_F(QzreportFindingsTest, JsonHasTheFindingsAfterTheHeaderAndThePageLinksToMarkedLines) {
  const ChildResult json = run({"--format", "json"});
  ASSERT_EQ(json.exitStatus, 0) << json.standardError;
  const std::optional<JsonValue> report = qztest::parseJson(json.standardOutput);
  ASSERT_TRUE(report.has_value());
  std::vector<std::u16string> keys;
  for (const qztest::JsonMember& member : report->members) keys.push_back(member.name);
  // ElementsAre fixes the order as well as the set of keys, so a new top-level member in the
  // report has to be added here.
  EXPECT_THAT(keys,
              testing::ElementsAre(u"reportHeader", u"findings", u"_items", u"_splitPercentage"));
  const JsonValue& findings = *report->member(u"findings");
  ASSERT_EQ(findings.elements.size(), 3u);
  const JsonValue& oom = findings.elements[0];
  EXPECT_EQ(oom.member(u"rule")->string, u"oom-kill");
  EXPECT_EQ(oom.member(u"severity")->string, u"critical");
  // The JSON reader keeps a number as its text, hence the comparison with a string.
  EXPECT_EQ(oom.member(u"count")->number, "2");
  EXPECT_EQ(oom.member(u"first")->member(u"item")->number, "3");
  EXPECT_EQ(oom.member(u"first")->member(u"itemTitle")->string, u"Install Log");
  EXPECT_EQ(oom.member(u"last")->member(u"line")->number, "4");
  ASSERT_EQ(oom.member(u"details")->elements.size(), 2u);
  EXPECT_EQ(oom.member(u"details")->elements[1].string, u"java (pid 5150)");

  const ChildResult page = run({"--format", "html"});
  ASSERT_EQ(page.exitStatus, 0) << page.standardError;
  const std::string& html = page.standardOutput;
  const std::size_t section = html.find("<section id=\"qz-findings\">");
  ASSERT_NE(section, std::string::npos);
  // The page puts the findings before the summary table, whereas the text format puts them after
  // the summary.
  EXPECT_LT(section, html.find("<table id=\"qz-summary\">"));
  EXPECT_NE(html.find("<a href=\"#item-3-line-4\">Install Log, line 4</a>"), std::string::npos);
  EXPECT_NE(html.find("<p data-n=\"4\" id=\"item-3-line-4\" class=\"finding\">"),
            std::string::npos);
  EXPECT_NE(html.find("<p data-n=\"3\">"), std::string::npos) << "an unmarked line as before";
}

TEST_F(QzreportFindingsTest, JsonLinesBeginWithOneLinePerFinding) {
  const ChildResult lines = run({"--format", "ndjson"});
  ASSERT_EQ(lines.exitStatus, 0) << lines.standardError;
  std::istringstream in(lines.standardOutput);
  std::vector<std::string> keysOfLines;
  for (std::string line; std::getline(in, line);) {
    const std::optional<JsonValue> value = qztest::parseJson(line);
    ASSERT_TRUE(value.has_value()) << line;
    keysOfLines.push_back(value->member(u"finding") != nullptr ? "finding" : "item");
    // Only the first line is looked at closely: it must be the most severe finding and carry the
    // host's name beside it.
    if (const JsonValue* finding = value->member(u"finding"); finding && keysOfLines.size() == 1) {
      EXPECT_EQ(finding->member(u"rule")->string, u"oom-kill");
      EXPECT_NE(value->member(u"hostName"), nullptr);
    }
  }
  // Guards the range of four taken below. The fourth entry shows that the findings stop after
  // three and the items follow.
  ASSERT_GE(keysOfLines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(keysOfLines.begin(), keysOfLines.begin() + 4),
            (std::vector<std::string>{"finding", "finding", "finding", "item"}));
  const ChildResult without = run({"--format", "ndjson", "--no-findings"});
  EXPECT_EQ(without.standardOutput.find("\"finding\""), std::string::npos);
}

TEST_F(QzreportFindingsTest, OptionsTurnFindingsOffOrChooseRulesById) {
  const ChildResult off = run({"--no-findings"});
  ASSERT_EQ(off.exitStatus, 0) << off.standardError;
  EXPECT_EQ(off.standardOutput.find("Findings"), std::string::npos);

  const ChildResult only = run({"--findings-only", "no-space,fs-read-only"});
  ASSERT_EQ(only.exitStatus, 0) << only.standardError;
  // The remount comes first although no-space was named first: the option selects rules and does
  // not set their order.
  EXPECT_NE(only.standardOutput.find("\nFindings: 2\n[critical] A file system"), std::string::npos);

  const ChildResult skip = run({"--findings-skip", "oom-kill,no-such-rule", "--format", "json"});
  ASSERT_EQ(skip.exitStatus, 0);
  // An unknown id costs one line on standard error, not the run. The known id beside it still
  // takes effect, leaving 2 of the 3 findings.
  EXPECT_EQ(programLines(skip.standardError), "qzreport: no findings rule 'no-such-rule'\n");
  const std::optional<JsonValue> report = qztest::parseJson(skip.standardOutput);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->member(u"findings")->elements.size(), 2u);

  // Nothing matches: the report has no findings section, as a report made without them.
  const ChildResult none = run({"--findings-only", "kernel-panic"});
  const ChildResult without = run({"--no-findings"});
  ASSERT_EQ(none.exitStatus, 0);
  EXPECT_EQ(none.standardOutput.substr(none.standardOutput.find("\nSummary\n")),
            without.standardOutput.substr(without.standardOutput.find("\nSummary\n")));
}

TEST_F(QzreportFindingsTest, ASiteRuleAddsAndABadOneIsOneLineWhileTheReportIsStillMade) {
  // The single quotes keep the backslashes of the pattern as written. It matches the mail log line
  // that the built-in no-space rule also matches.
  fixture_.writeFile("site/10-local.conf", R"([[rule]]
id = "postfix-write"
title = "The mail system could not write"
severity = "warning"
patterns = ['postfix/local\[[0-9]+\]: cannot write']
hint = "Look at the mail spool's file system."
)");
  fixture_.writeFile("site/20-broken.conf",
                     "[[rule]]\nid = \"broken\"\ntitle = \"Broken\"\n"
                     "severity = \"error\"\npatterns = ['(unclosed']\n");
  // Reusing the id of a built-in rule with enabled set to false switches that rule off.
  fixture_.writeFile("site/30-off.conf", "[[rule]]\nid = \"oom-kill\"\nenabled = false\n");
  const ChildResult result = run({});
  ASSERT_EQ(result.exitStatus, 0);
  // MatchesRegex must match the whole text, so a second line from the program would fail the test.
  // The reason after the pattern is left open.
  EXPECT_THAT(programLines(result.standardError),
              testing::MatchesRegex("qzreport: " + fixture_.pathOf("site/20-broken.conf") +
                                    ":1: rule broken: pattern '\\(unclosed': [^\n]*\n"));
  EXPECT_NE(result.standardOutput.find(
                "[warning] The mail system could not write: 1 line (postfix-write)\n"),
            std::string::npos);
  EXPECT_EQ(result.standardOutput.find("(oom-kill)"), std::string::npos);
  EXPECT_NE(result.standardOutput.find("\nLogs report: 4 items\n"), std::string::npos);
}

// Findings are made after redaction: a detail quotes the stand-in, never what it hides.
TEST_F(QzreportFindingsTest, WithRedactionTheDetailsAreTheRedactedTexts) {
  std::string burst;
  for (int i = 0; i < 12; ++i) {
    // Starting at 10 keeps the seconds at two digits without padding: i from 0 to 11 gives 10 to
    // 21.
    burst += "Dec 24 10:00:" + std::to_string(10 + i) +
             " web3 sshd[88]: Failed password for root from 10.14.2.7 port 4242 ssh2\n";
  }
  // Replaces the mail log written by SetUp.
  fixture_.writeFile("root/var/log/mail.log", burst);
  const ChildResult plain = run({"--findings-only", "ssh-failed-logins"});
  ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
  // The run without redaction proves that the detail would show the real address, which gives the
  // check on the redacted run its meaning.
  EXPECT_NE(plain.standardOutput.find("  Detail: 10.14.2.7\n"), std::string::npos);
  const ChildResult redacted = run({"--findings-only", "ssh-failed-logins", "--redact"});
  ASSERT_EQ(redacted.exitStatus, 0) << redacted.standardError;
  const std::string& text = redacted.standardOutput;
  EXPECT_NE(text.find("[warning] Burst of failed SSH logins: 12 lines (ssh-failed-logins)"),
            std::string::npos)
      << text.substr(0, 1500);
  // Searches the whole report, so the address must be gone from the log's contents as well as from
  // the finding.
  EXPECT_EQ(text.find("10.14.2.7"), std::string::npos);
  EXPECT_NE(text.find("  Detail: 192.0.2."), std::string::npos) << text.substr(0, 1500);
}

TEST_F(QzreportFindingsTest, TheLinuxCatalogueHasItsFindingsToo) {
  // The lines name ata2.00 and ata2, yet the expected detail is a single ata2: the suffix is
  // dropped and the repeat merged.
  fixture_.writeFile("root/var/log/kern.log",
                     "[ 8123.004512] ata2.00: exception Emask 0x0 SAct 0x0 SErr 0x0 action 0x6 "
                     "frozen\n[ 8124.000001] ata2: hard resetting link\n");
  fixture_.writeFile("root/var/log/auth.log",
                     "Dec 24 10:00:00 web3 sudo:   mallory : user NOT in sudoers ; TTY=pts/1 ; "
                     "PWD=/tmp ; USER=root ; COMMAND=/bin/bash\n");
  const ChildResult text = run({"--catalogue", "linux"});
  ASSERT_EQ(text.exitStatus, 0) << text.standardError;
  EXPECT_NE(text.standardOutput.find("[error] ATA link error or reset: 2 lines (ata-error)\n"
                                     "  First:  Kernel Log File, line 1\n"
                                     "  Last:   Kernel Log File, line 2\n"
                                     "  Detail: ata2\n"),
            std::string::npos)
      << text.standardOutput.substr(0, 2000);
  // One sudo failure is no burst.
  EXPECT_EQ(text.standardOutput.find("(sudo-auth-failures)"), std::string::npos);
  const ChildResult page = run({"--catalogue", "linux", "--format", "html"});
  EXPECT_NE(page.standardOutput.find("class=\"finding\""), std::string::npos);
  const ChildResult json = run({"--catalogue", "linux", "--format", "json"});
  EXPECT_NE(json.standardOutput.find("\"rule\": \"ata-error\""), std::string::npos);
}

TEST_F(QzreportFindingsTest, ASavedReportShowsItsFindingsInEveryFormat) {
  const std::string saved = fixture_.pathOf("saved.json");
  ASSERT_EQ(run({"--format", "json", "--output", saved}).exitStatus, 0);
  std::ifstream in(saved, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Calls runChild directly, without the module, fixture root or site folder that run adds, so the
  // findings can only come from the saved file.
  const ChildResult json = qztest::runChild(kQzreport, {"--from-json", saved, "--format", "json"});
  // Compared byte for byte: reading a report and writing it again must change nothing, not even
  // white space.
  EXPECT_EQ(json.standardOutput, bytes.str());
  const ChildResult text = qztest::runChild(kQzreport, {"--from-json", saved});
  const ChildResult direct = run({});
  ASSERT_EQ(text.exitStatus, 0) << text.standardError;
  // Cuts out the text from the findings heading up to the items, so differences elsewhere in the
  // two reports do not count. A report without findings gives an empty string.
  const auto findingsOf = [](const std::string& report) {
    const std::size_t begin = report.find("\nFindings: ");
    return begin == std::string::npos ? std::string()
                                      : report.substr(begin, report.find("\nLogs report") - begin);
  };
  // Without this, two reports that both lack findings would compare equal below and pass.
  EXPECT_FALSE(findingsOf(direct.standardOutput).empty());
  EXPECT_EQ(findingsOf(text.standardOutput), findingsOf(direct.standardOutput));
  const ChildResult page = qztest::runChild(kQzreport, {"--from-json", saved, "--format", "html"});
  EXPECT_NE(page.standardOutput.find("id=\"item-3-line-4\" class=\"finding\""), std::string::npos);
}

}  // namespace
