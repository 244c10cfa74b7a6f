// Findings over a report: counts, first and last places across items, distinct details,
// the ranking, rules kept to their items, and thresholds over the lines' own times.
#include "host/findings/report_findings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text/utf8.h"

namespace {

using findings::Finding;
using findings::LinePlace;
using findings::Rule;
using findings::RuleEngine;
using findings::Severity;
using platform::textFromAscii;
using qz::Dictionary;
using qz::List;
using qz::PropertyValue;

// Builds a rule whose title and hint derive from its id, so a test can work out the expected
// finding from the id alone. Detail, items and threshold stay at their defaults; a test that needs
// them sets them on the returned rule before passing it to engineOf.
Rule rule(std::string id, Severity severity, std::vector<std::string> patterns) {
  Rule r;
  r.id = std::move(id);
  r.title = "Title of " + r.id;
  r.severity = severity;
  r.patterns = std::move(patterns);
  r.hint = "Hint of " + r.id;
  return r;
}

// Both the name and the source are set because a rule's items list may match either one. The
// dictionary converts to a PropertyValue on return, so the result can go straight into a List.
PropertyValue item(std::string_view name, std::string_view source, const platform::Text& contents) {
  Dictionary d;
  d.set(u"_name", textFromAscii(name));
  d.set(u"source", textFromAscii(source));
  d.set(u"contents", contents);
  return d;
}

// The position of an item in this list is the first number of every LinePlace expected below. The
// _splitPercentage entry sits beside the items as a value that must not lead to a finding.
Dictionary report(List items) {
  Dictionary r;
  r.set(u"_items", std::move(items));
  r.set(u"_splitPercentage", qz::Number(0.2f));
  return r;
}

// Uses EXPECT because the ASSERT macros only work in functions returning void, so a rule that
// fails to compile marks the test as failed but does not stop it here. The engine needs an
// explicit move: it is a member of a local, which return does not move by itself, and a unique_ptr
// cannot be copied.
std::unique_ptr<RuleEngine> engineOf(std::vector<Rule> rules) {
  auto compiled = RuleEngine::compile(std::move(rules));
  EXPECT_TRUE(compiled.problems.empty());
  return std::move(compiled.engine);
}

// Severity outweighs count: link-down matches three lines and segfault only two, yet segfault
// ranks higher because an error comes before a warning.
TEST(ReportFindingsTest, CountsAcrossItemsAndRanksBySeverityThenCount) {
  Rule oom = rule("oom-kill", Severity::kCritical, {"Killed process"});
  // Group 1 is the process number and group 2 the name, and the format swaps them: "Killed process
  // 4242 (postgres)" becomes "postgres (pid 4242)".
  oom.detail = R"(Killed process ([0-9]+) \(([^)]*)\))";
  oom.detailFormat = R"(\2 (pid \1))";
  // The rules are given out of rank order, so the order of the findings cannot come from the order
  // of the rules. The no-space rule matches no line and must be absent from the result, not
  // present with a count of 0.
  const auto engine = engineOf({
      rule("link-down", Severity::kWarning, {"Link is Down"}),
      oom,
      rule("segfault", Severity::kError, {"segfault at"}),
      rule("firmware", Severity::kNotice, {R"(\[Firmware Bug\])"}),
      rule("no-space", Severity::kError, {"No space left"}),
  });
  // The second entry is a plain text, not a record. It is passed over but still takes index 1, so
  // places in the kernel log carry item index 2.
  const Dictionary r = report({
      item("system_log", "/var/log/vek",
           u"Dec 24 09:00:01 web3 kernel: eno1: Link is Down\n"
           u"Dec 24 09:00:02 web3 kernel: Out of memory: Killed process 4242 (postgres)\n"
           u"Dec 24 09:00:03 web3 kernel: a.out[77]: segfault at 0 ip 1\n"
           u"Dec 24 09:00:04 web3 kernel: eno1: Link is Down\n"),
      PropertyValue(textFromAscii("an item that is not a record")),
      item("kernel_log", "/var/log/kern.log",
           u"...\n[ 1.0] [Firmware Bug]: TSC_DEADLINE disabled\n"
           u"[ 2.0] Out of memory: Killed process 4242 (postgres)\n"
           u"[ 3.0] Out of memory: Killed process 5150 (java)\n"
           u"[ 4.0] another.out[78]: segfault at 8 ip 2\n"
           u"[ 5.0] eno2: Link is Down\n"),
  });
  const std::vector<Finding> found = findings::reportFindings(r, *engine);
  std::vector<std::string> order;
  for (const Finding& f : found) order.push_back(f.ruleId);
  EXPECT_THAT(order, testing::ElementsAre("oom-kill", "segfault", "link-down", "firmware"));

  Finding expected;
  expected.ruleId = "oom-kill";
  expected.title = u"Title of oom-kill";
  expected.severity = Severity::kCritical;
  expected.count = 3;
  expected.first = LinePlace{0, 2};
  expected.last = LinePlace{2, 4};
  expected.details = {u"postgres (pid 4242)", u"java (pid 5150)"};
  expected.hint = u"Hint of oom-kill";
  EXPECT_EQ(found[0], expected);
  EXPECT_EQ(found[2].count, 3u);
  EXPECT_EQ(found[2].first, (LinePlace{0, 1}));
  EXPECT_EQ(found[2].last, (LinePlace{2, 6}));
}

TEST(ReportFindingsTest, ARuleWithItemsAppliesToThoseItemsOnly) {
  // One rule names its item by source path and the other by _name. Both items hold the pattern, so
  // without the restriction each rule would count two lines.
  Rule local = rule("app", Severity::kError, {"giving up"});
  local.items = {"/var/log/app.log"};
  Rule byName = rule("named", Severity::kError, {"giving up"});
  byName.items = {"system_log"};
  const auto engine = engineOf({local, byName});
  const Dictionary r = report({
      item("system_log", "/var/log/vek", u"app: giving up\n"),
      item("app_log", "/var/log/app.log", u"ok\napp: giving up\n"),
  });
  const std::vector<Finding> found = findings::reportFindings(r, *engine);
  ASSERT_EQ(found.size(), 2u);
  // The two findings tie on severity and on a count of 1. The app rule comes first although its
  // line lies in the later item, so a tie is not settled by place.
  EXPECT_EQ(found[0].ruleId, "app");
  EXPECT_EQ(found[0].first, (LinePlace{1, 2}));
  EXPECT_EQ(found[1].ruleId, "named");
  EXPECT_EQ(found[1].first, (LinePlace{0, 1}));
}

TEST(ReportFindingsTest, AThresholdCountsOnlyBurstsWithinItsSpan) {
  Rule burst = rule("ssh", Severity::kWarning, {"Failed password"});
  // Three matching lines within 60 seconds are needed before the rule gives a finding.
  burst.threshold = findings::Threshold{3, 60};
  const auto engine = engineOf({burst});
  struct Case {
    const char* name;
    std::u16string text;
    std::uint64_t count;  // 0: no finding
  };
  // The first case spans exactly 60 seconds, so the bound itself is still inside the span. Across
  // midnight the three lines lie 20 seconds apart in all, which only works if the date is part of
  // the time. The kernel times run from 100.1 to 400.3, about 300 seconds, so three lines are not
  // enough there. Without times the span cannot be applied, and reaching a count of 3 suffices.
  const Case cases[] = {
      {"three within a minute (syslog times)",
       u"Dec 24 10:00:00 h sshd[1]: Failed password\n"
       u"Dec 24 10:00:30 h sshd[1]: Failed password\n"
       u"Dec 24 10:01:00 h sshd[1]: Failed password\n",
       3},
      {"three spread over three minutes",
       u"Dec 24 10:00:00 h sshd[1]: Failed password\n"
       u"Dec 24 10:01:30 h sshd[1]: Failed password\n"
       u"Dec 24 10:03:00 h sshd[1]: Failed password\n",
       0},
      {"a burst late in a slow stream (ISO times) counts every line",
       u"2026-12-24T10:00:00Z h sshd[1]: Failed password\n"
       u"2026-12-24T11:00:00Z h sshd[1]: Failed password\n"
       u"2026-12-24T12:00:00.5+01:00 h sshd[1]: Failed password\n"
       u"2026-12-24T12:00:10Z h sshd[1]: Failed password\n"
       u"2026-12-24T12:00:20Z h sshd[1]: Failed password\n",
       5},
      {"across midnight",
       u"2026-12-24 23:59:50 h sshd[1]: Failed password\n"
       u"2026-12-25 00:00:00 h sshd[1]: Failed password\n"
       u"2026-12-25 00:00:10 h sshd[1]: Failed password\n",
       3},
      {"kernel times since boot",
       u"[  100.1] Failed password\n[  101.2] Failed password\n[  400.3] Failed password\n", 0},
      {"no times at all: the count alone", u"Failed password\nFailed password\nFailed password\n",
       3},
      {"too few without times", u"Failed password\nFailed password\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Finding> found =
        findings::reportFindings(report({item("auth", "/var/log/auth.log", c.text)}), *engine);
    if (c.count == 0) {
      EXPECT_TRUE(found.empty());
    } else {
      // Stops the test when there is no finding, since the next line reads the first element.
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].count, c.count);
    }
  }
}

TEST(ReportFindingsTest, LinesAreNumberedAsThePageNumbersThemWhateverTheTextHolds) {
  const auto engine = engineOf({rule("mark", Severity::kNotice, {"MARK"})});
  // A lone surrogate becomes one replacement character and moves no line end; CR LF ends
  // one line.
  platform::Text text = u"one\r\ntwo ";
  text += char16_t{0xD800};
  text += u" three\nMARK\n";
  const std::vector<Finding> found =
      findings::reportFindings(report({item("x", "/x", text)}), *engine);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].first, (LinePlace{0, 3}));
}

TEST(ReportFindingsTest, DetailsKeepEveryCharacterOfTheLine) {
  Rule crash = rule("segfault", Severity::kError, {"segfault"});
  // Captures everything from the start of the line up to the first '['. With no detailFormat set,
  // group 1 alone becomes the detail.
  crash.detail = R"(^([^\[]+)\[)";
  const auto engine = engineOf({crash});
  // U+00E9, U+20AC, U+1F600 (a surrogate pair) and a lone surrogate (shown as U+FFFD).
  platform::Text text = u"caf\u00e9\u20ac\U0001F600";
  // This low surrogate follows a complete pair, so it has no partner of its own. The pair before
  // it must still come out as one character.
  text += char16_t{0xDC00};
  text += u"[1]: segfault\n";
  const std::vector<Finding> found =
      findings::reportFindings(report({item("x", "/x", text)}), *engine);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_THAT(found[0].details, testing::ElementsAre(u"caf\u00e9\u20ac\U0001F600\uFFFD"));
}

TEST(ReportFindingsTest, KeepsAtMostAFewDistinctDetails) {
  Rule crash = rule("segfault", Severity::kError, {"segfault"});
  crash.detail = R"(([a-z]+)\[)";
  const auto engine = engineOf({crash});
  std::string text;
  // There are eight lines but seven distinct names. The second "aa" comes before the limit is
  // reached, so a repeat that wrongly took up a place would push "ee" out of the expected list.
  for (const char* name : {"aa", "bb", "aa", "cc", "dd", "ee", "ff", "gg"}) {
    text += std::string(name) + "[1]: segfault\n";
  }
  const std::vector<Finding> found = findings::textFindings(text, *engine);
  ASSERT_EQ(found.size(), 1u);
  // The limit of five applies to the details only; the lines of "ff" and "gg" are still counted.
  EXPECT_EQ(found[0].count, 8u);
  EXPECT_THAT(found[0].details, testing::ElementsAre(u"aa", u"bb", u"cc", u"dd", u"ee"));
}

// Items large enough to be scanned on several threads give what one scan of each gives.
TEST(ReportFindingsTest, ALargeReportScannedOnThreadsGivesTheFindingsOfEachItemInOrder) {
  Rule oom = rule("oom-kill", Severity::kCritical, {"Killed process"});
  oom.detail = R"(Killed process ([0-9]+))";
  const auto engine = engineOf({oom, rule("link", Severity::kWarning, {"Link is Down"})});
  List items;
  std::vector<Finding> expected;
  std::u16string filler;
  // Each line is 46 characters, so the filler alone is 920,000 characters per item, and twelve
  // items hold about 11 million.
  for (int i = 0; i < 20000; ++i) filler += u"Dec 24 09:00:01 web3 kernel: an ordinary line\n";
  for (int i = 0; i < 12; ++i) {
    // The number 100 + i tells which item a detail came from, so the details reveal the order in
    // which the items' results were joined.
    const std::u16string line =
        u"Killed process " + platform::textFromAscii(std::to_string(100 + i)) + u" (x)\n";
    items.push_back(
        item("log", "/var/log/x", filler + line + (i % 3 == 0 ? u"Link is Down\n" : u"")));
  }
  const std::vector<Finding> found = findings::reportFindings(report(std::move(items)), *engine);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].count, 12u);
  EXPECT_EQ(found[0].first, (LinePlace{0, 20001}));
  EXPECT_EQ(found[0].last, (LinePlace{11, 20001}));
  // The first five details must come from items 0 to 4 in that order, whichever thread finishes
  // first.
  EXPECT_THAT(found[0].details, testing::ElementsAre(u"100", u"101", u"102", u"103", u"104"));
  EXPECT_EQ(found[1].count, 4u);
  EXPECT_EQ(found[1].last, (LinePlace{9, 20002}));
}

TEST(ReportFindingsTest, AReportWithoutItemsHasNoFindings) {
  // The dictionary has no _items key at all, which is a different case from an empty list.
  const auto engine = engineOf({rule("x", Severity::kNotice, {"x"})});
  EXPECT_TRUE(findings::reportFindings(Dictionary(), *engine).empty());
}

}  // namespace
