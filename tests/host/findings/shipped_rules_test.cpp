// The shipped rules against the labelled corpus of tests/data/findings (written by its
// make_corpus.py): every rule reads and compiles, every line labelled with a rule is matched
// by that rule, and the ordinary lines are (almost) never matched by any.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "base/system/posix_file_system.h"
#include "host/findings/rule_engine.h"
#include "host/findings/rule_files.h"

namespace {

using findings::LineMatch;
using findings::RuleEngine;

const std::string kShippedRules = std::string(QZ_BINARY_DIR) + "/bin/qzreport-findings.toml";
const std::string kCorpus = std::string(QZ_TEST_DATA_DIR) + "/findings/";

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

RuleEngine::Compiled shippedEngine() {
  platform::PosixFileSystem files;
  findings::LoadedRules loaded = findings::loadRules(files, kShippedRules, "/nonexistent");
  std::vector<std::string> problems;
  for (const auto& problem : loaded.problems) problems.push_back(problem.text());
  EXPECT_THAT(problems, testing::IsEmpty());
  return RuleEngine::compile(std::move(loaded.rules));
}

TEST(ShippedRulesTest, EveryRuleReadsAndCompiles) {
  const RuleEngine::Compiled compiled = shippedEngine();
  std::vector<std::string> problems;
  for (const auto& problem : compiled.problems) problems.push_back(problem.text());
  EXPECT_THAT(problems, testing::IsEmpty());
  EXPECT_GE(compiled.engine->rules().size(), 30u);
  for (const findings::Rule& rule : compiled.engine->rules()) {
    SCOPED_TRACE(rule.id);
    EXPECT_FALSE(rule.hint.empty());
  }
}

// The database the build makes of the shipped rules is loaded in place of compiling them,
// and matches as the compiled automaton does; given other rules, it is not used.
TEST(ShippedRulesTest, TheBuildsDatabaseOfTheShippedRulesIsLoadedWhenItFits) {
  const std::string prebuilt = fileText(std::string(QZ_BINARY_DIR) + "/bin/qzreport-findings.hsdb");
  ASSERT_FALSE(prebuilt.empty());
  platform::PosixFileSystem files;
  findings::LoadedRules loaded = findings::loadRules(files, kShippedRules, "");
  const RuleEngine::Compiled fromFile = RuleEngine::compile(loaded.rules, prebuilt);
  EXPECT_TRUE(fromFile.problems.empty());
  EXPECT_TRUE(fromFile.engine->loadedPrebuilt());
  const RuleEngine::Compiled compiled = RuleEngine::compile(loaded.rules);
  EXPECT_FALSE(compiled.engine->loadedPrebuilt());
  const std::string text = fileText(kCorpus + "positives.tsv");
  EXPECT_EQ(fromFile.engine->matchLines(text), compiled.engine->matchLines(text));

  loaded.rules.pop_back();
  EXPECT_FALSE(RuleEngine::compile(loaded.rules, prebuilt).engine->loadedPrebuilt());
  EXPECT_FALSE(RuleEngine::compile(loaded.rules, prebuilt.substr(0, prebuilt.size() / 2))
                   .engine->loadedPrebuilt());
}

TEST(ShippedRulesTest, EveryLabelledLineIsFoundByItsRule) {
  const RuleEngine::Compiled compiled = shippedEngine();
  const RuleEngine& engine = *compiled.engine;
  std::map<std::string, std::uint32_t> ruleIndex;
  for (std::uint32_t r = 0; r < engine.rules().size(); ++r) ruleIndex[engine.rules()[r].id] = r;

  std::istringstream lines(fileText(kCorpus + "positives.tsv"));
  std::vector<std::uint32_t> labels;
  std::vector<std::string> texts;
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const auto known = ruleIndex.find(line.substr(0, tab));
    ASSERT_NE(known, ruleIndex.end()) << "no rule " << line.substr(0, tab);
    labels.push_back(known->second);
    texts.push_back(line.substr(tab + 1));
    text += texts.back() + "\n";
  }
  ASSERT_GE(labels.size(), 500u);

  // One pass over all of them, as over an item: each line's rules.
  std::vector<std::set<std::uint32_t>> matched(labels.size());
  for (const LineMatch& match : engine.matchLines(text)) matched[match.line - 1].insert(match.rule);
  std::map<std::uint32_t, std::pair<int, int>> perRule;  // found, labelled
  std::map<std::uint32_t, int> withDetail;               // lines the rule's detail was read from
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool found = matched[i].count(labels[i]) != 0;
    EXPECT_TRUE(found) << engine.rules()[labels[i]].id << " misses: " << texts[i];
    ++perRule[labels[i]].second;
    if (found) ++perRule[labels[i]].first;
    if (found && engine.detailOf(labels[i], texts[i])) ++withDetail[labels[i]];
  }
  for (std::uint32_t r = 0; r < engine.rules().size(); ++r) {
    SCOPED_TRACE(engine.rules()[r].id);
    EXPECT_GE(perRule[r].second, 10) << "too few labelled lines";
    // A rule's detail expression reads something from its lines (not from every form: some
    // carry no name to read).
    if (!engine.rules()[r].detail.empty()) {
      EXPECT_GT(withDetail[r], 0) << "no detail read";
    }
    std::cout << engine.rules()[r].id << ": " << perRule[r].first << " of " << perRule[r].second
              << " found\n";
  }
}

TEST(ShippedRulesTest, OrdinaryLinesAreAlmostNeverMatched) {
  const RuleEngine::Compiled compiled = shippedEngine();
  const std::string text = fileText(kCorpus + "negatives.txt");
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  ASSERT_GE(lines, 5000u);
  std::set<std::uint64_t> matchedLines;
  for (const LineMatch& match : compiled.engine->matchLines(text)) {
    matchedLines.insert(match.line);
    ADD_FAILURE() << compiled.engine->rules()[match.rule].id << " matches an ordinary line: "
                  << text.substr(match.lineBegin, match.lineEnd - match.lineBegin);
  }
  std::cout << matchedLines.size() << " of " << lines << " ordinary lines matched\n";
  // Every false positive above fails the test; the rate is the documented bound besides.
  EXPECT_LT(static_cast<double>(matchedLines.size()) / static_cast<double>(lines), 0.005);
}

}  // namespace
