// The engine over rules given in memory: one match per rule and line, lines numbered as the
// page numbers them, details read from matching lines only, and a rule that cannot compile
// left out with one problem at its place while the others still match.
#include "host/findings/rule_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using findings::LineMatch;
using findings::Rule;
using findings::RuleEngine;
using findings::Severity;

// The title repeats the id, and the file and line are fixed so that a problem has a place to name.
// Tests that check problems overwrite the line to tell the rules apart. An empty detail means that
// the rule yields none.
Rule rule(std::string id, std::vector<std::string> patterns, std::string detail = "",
          std::string format = "") {
  Rule r;
  r.id = std::move(id);
  r.title = r.id;
  r.severity = Severity::kError;
  r.patterns = std::move(patterns);
  r.detail = std::move(detail);
  r.detailFormat = std::move(format);
  r.file = "test.conf";
  r.line = 7;
  return r;
}

// Each text includes the file and line prefix, so a test can check the place and the message
// together.
std::vector<std::string> problemTexts(const RuleEngine::Compiled& compiled) {
  std::vector<std::string> texts;
  for (const config::ConfigProblem& problem : compiled.problems) texts.push_back(problem.text());
  return texts;
}

TEST(RuleEngineTest, ReportsEachRuleOncePerLineInLineOrder) {
  const auto compiled = RuleEngine::compile({
      rule("disk", {"I/O error", "error, dev"}),
      rule("oom", {"Out of memory"}),
  });
  ASSERT_TRUE(compiled.problems.empty());
  const std::string text =
      "boot ok\n"
      "I/O error, dev sda, sector 8 I/O error again\n"  // both patterns, twice: one match
      "Out of memory: Killed process 12 (a)\n"
      "\n"
      "Out of memory: Killed process 13 (b)";  // the last line has no line feed
  const std::vector<LineMatch> matches = compiled.engine->matchLines(text);
  const std::vector<LineMatch> expected = {
      {0, 2, 8, 52},
      {1, 3, 53, 89},
      {1, 5, 91, 127},
  };
  EXPECT_EQ(matches, expected);
  // The range cuts the line straight out of the scanned text. Here lineEnd equals the size of the
  // text, as no line feed closes the line.
  EXPECT_EQ(text.substr(matches[2].lineBegin, matches[2].lineEnd - matches[2].lineBegin),
            "Out of memory: Killed process 13 (b)");
}

TEST(RuleEngineTest, AnchorsMatchAtEveryLineAndCarriageReturnsStayInTheLine) {
  const auto compiled = RuleEngine::compile({rule("start", {"^panic"}), rule("end", {"down$"})});
  ASSERT_TRUE(compiled.problems.empty());
  const std::vector<LineMatch> matches = compiled.engine->matchLines(
      "panic first\nno panic here\npanic again\nlink down\r\nlink down");
  // Only the rule and line are kept, since this test is about which lines match and not about
  // their byte ranges.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> seen;
  for (const LineMatch& m : matches) seen.emplace_back(m.rule, m.line);
  // "down$" does not match before the CR: the CR is part of the line's text.
  EXPECT_THAT(seen,
              testing::ElementsAre(testing::Pair(0, 1), testing::Pair(0, 3), testing::Pair(1, 5)));
}

TEST(RuleEngineTest, DetailIsBuiltFromTheGroupsOfAMatchingLine) {
  // The three rules cover a detail with a format, a detail without one, where group 1 is used as
  // it is, and no detail at all. Their positions here are the indexes passed to detailOf.
  const auto compiled = RuleEngine::compile({
      rule("oom", {"Killed process"}, R"(Killed process ([0-9]+) \(([^)]*)\))", R"(\2 (pid \1))"),
      rule("plain", {"link"}, R"(([a-z0-9]+): link)"),
      rule("none", {"quiet"}),
  });
  ASSERT_TRUE(compiled.problems.empty());
  const RuleEngine& engine = *compiled.engine;
  EXPECT_EQ(engine.detailOf(0, "Out of memory: Killed process 4242 (postgres) total-vm:1kB"),
            "postgres (pid 4242)");
  EXPECT_EQ(engine.detailOf(1, "eno1: link down"), "eno1");
  // A line on which the detail expression does not match gives no value rather than an empty text.
  // A rule without a detail expression gives the same result below.
  EXPECT_EQ(engine.detailOf(1, "LINK without a name"), std::nullopt);
  EXPECT_EQ(engine.detailOf(2, "quiet"), std::nullopt);
  // A detail never runs past its bound, and is cut between whole characters.
  const std::string longName(300, 'x');
  // The 300 letters exceed the bound, and since each is one byte the cut can land exactly on it.
  EXPECT_EQ(engine.detailOf(1, longName + ": link")->size(), findings::kMaxDetailBytes);
  const std::string wide = "\xC3\xA9";  // U+00E9, two bytes
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += wide;
  // The name is 100 characters of two bytes, 200 bytes in all. When the cut falls among them, an
  // odd size would mean that half a character was kept. The size is checked as at most the bound
  // because an odd bound has to give up one byte.
  const std::string cut = *compiled.engine->detailOf(0, "Killed process 1 (" + accented + ")");
  EXPECT_LE(cut.size(), findings::kMaxDetailBytes);
  EXPECT_EQ(cut.size() % 2, 0u) << "cut inside a character";
}

TEST(RuleEngineTest, LeavesOutEachBadRuleWithOneProblemAndKeepsTheOthers) {
  // Each bad rule fails in its own way: a pattern that matches empty text, a back-reference, an
  // unclosed group in the detail, a format that uses group 2 when there is only one, and no
  // pattern. The distinct line numbers tie each problem to its rule.
  auto emptyMatch = rule("empty-match", {"a*"});
  emptyMatch.line = 3;
  auto backReference = rule("back-reference", {R"((a)\1)"});
  backReference.line = 9;
  auto badDetail = rule("bad-detail", {"ok"}, "(unclosed");
  badDetail.line = 12;
  auto badFormat = rule("bad-format", {"ok"}, "(one)", R"(\2)");
  badFormat.line = 15;
  auto noPattern = rule("no-pattern", {});
  noPattern.line = 18;
  // The good rule stands between bad ones, so compiling has to carry on after a failure and the
  // failures after it must not remove it.
  const auto compiled = RuleEngine::compile(
      {emptyMatch, rule("good", {"needle"}), backReference, badDetail, badFormat, noPattern});
  const std::vector<std::string> problems = problemTexts(compiled);
  ASSERT_EQ(problems.size(), 5u) << testing::PrintToString(problems);
  // Only the start of these texts is fixed, up to the rule's id, and the order of the problems is
  // left open. The text for the rule without a pattern is checked in full.
  EXPECT_THAT(problems, testing::Contains(testing::StartsWith("test.conf:3: rule empty-match: ")));
  EXPECT_THAT(problems,
              testing::Contains(testing::StartsWith("test.conf:9: rule back-reference: ")));
  EXPECT_THAT(problems, testing::Contains(testing::StartsWith("test.conf:12: rule bad-detail: ")));
  EXPECT_THAT(problems, testing::Contains(testing::StartsWith("test.conf:15: rule bad-format: ")));
  EXPECT_THAT(problems, testing::Contains("test.conf:18: rule no-pattern: has no pattern"));
  // The engine lists only the rules it kept, so the good rule moves from second place in the input
  // to index 0.
  ASSERT_EQ(compiled.engine->rules().size(), 1u);
  EXPECT_EQ(compiled.engine->rules()[0].id, "good");
  const auto matches = compiled.engine->matchLines("hay\nneedle\n");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].line, 2u);
}

TEST(RuleEngineTest, NoRulesMatchNothing) {
  // With no rules there is still an engine to call, so callers need no special case for an empty
  // set.
  const auto compiled = RuleEngine::compile({});
  EXPECT_TRUE(compiled.problems.empty());
  EXPECT_TRUE(compiled.engine->matchLines("Kernel panic - not syncing\n").empty());
}

TEST(RuleEngineTest, AcceptsAnyBytesAndCountsLinesAcrossThem) {
  const auto compiled = RuleEngine::compile({rule("nul", {"after"})});
  std::string text;
  // The counter is an int because an 8-bit type could never reach 256 and the loop would not end.
  // The text then holds NUL, CR and bytes that are not valid UTF-8, and none of these may stop the
  // scan or end a line.
  for (int byte = 0; byte < 256; ++byte) text += static_cast<char>(byte);
  text += "after\n";
  const auto matches = compiled.engine->matchLines(text);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].line, 2u);  // the one '\n' among the 256 bytes ends line 1
  EXPECT_EQ(matches[0].lineEnd, text.size() - 1);
}

// A text that makes a backtracking matcher take exponential time: here only a pass.
TEST(RuleEngineTest, AdversarialTextIsMatchedInOnePass) {
  // A nested repeat and a chain of wildcards are classic shapes for which a backtracking matcher
  // tries a huge number of splits before it gives up.
  const auto compiled =
      RuleEngine::compile({rule("nested", {"(a+)+b"}), rule("dots", {"a.*a.*a.*c"})});
  ASSERT_TRUE(compiled.problems.empty());
  // About a million letters with neither 'b' nor 'c', so both patterns come close everywhere and
  // match nowhere.
  const std::string text(1 << 20, 'a');
  EXPECT_TRUE(compiled.engine->matchLines(text).empty());
  // The first line ends in 'b' and the second in 'c', so each matches exactly one of the rules.
  const auto matches = compiled.engine->matchLines(text + "b\n" + text + "c");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].line, 1u);
  EXPECT_EQ(matches[1].line, 2u);
}

}  // namespace
