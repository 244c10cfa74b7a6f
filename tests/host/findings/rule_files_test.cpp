// Rules read from TOML: every field, one problem per bad rule at its line (the others still
// read), site drop-ins replacing and turning off shipped rules by id.
#include "host/findings/rule_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/system/posix_file_system.h"
#include "tests/support/temp_dir.h"

namespace {

using findings::LoadedRules;
using findings::Rule;
using findings::rulesOfText;
using findings::Severity;
using findings::Threshold;

std::vector<std::string> problemTexts(const LoadedRules& loaded) {
  std::vector<std::string> texts;
  for (const config::ConfigProblem& problem : loaded.problems) texts.push_back(problem.text());
  return texts;
}

// Keeps the order of the loaded rules, which the drop-in test depends on.
std::vector<std::string> idsOf(const LoadedRules& loaded) {
  std::vector<std::string> ids;
  for (const Rule& rule : loaded.rules) ids.push_back(rule.id);
  return ids;
}

TEST(RuleFilesTest, ReadsEveryFieldOfARule) {
  const LoadedRules loaded = rulesOfText(R"(# a comment
[[rule]]
id = "ssh-burst"
title = "Failed logins"
severity = "warning"
patterns = ['Failed password for', 'Invalid user ']
detail = 'from ([0-9.]+) port'
detail_format = 'address \1'
items = ["/var/log/auth.log", "auth_log"]
hint = "Check the firewall."
threshold = { count = 10, seconds = 300 }

[[rule]]
id = "single"
title = "One pattern"
severity = "critical"
pattern = 'Kernel panic'
)",
                                         "rules.toml");
  ASSERT_THAT(problemTexts(loaded), testing::IsEmpty());
  ASSERT_EQ(loaded.rules.size(), 2u);
  Rule expected;
  expected.id = "ssh-burst";
  expected.title = "Failed logins";
  expected.severity = Severity::kWarning;
  expected.patterns = {"Failed password for", "Invalid user "};
  expected.detail = "from ([0-9.]+) port";
  expected.detailFormat = "address \\1";
  expected.items = {"/var/log/auth.log", "auth_log"};
  expected.hint = "Check the firewall.";
  expected.threshold = Threshold{10, 300};
  expected.file = "rules.toml";
  expected.line = 2;
  // Compares whole rules, so a field that was read wrongly or left out fails the test even when it
  // has no check of its own.
  EXPECT_EQ(loaded.rules[0], expected);
  // The singular key `pattern` with one text ends up as a list of one, so later code only has to
  // deal with `patterns`.
  EXPECT_EQ(loaded.rules[1].patterns, std::vector<std::string>{"Kernel panic"});
  EXPECT_EQ(loaded.rules[1].severity, Severity::kCritical);
  EXPECT_EQ(loaded.rules[1].line, 13u);
}

TEST(RuleFilesTest, EachBadRuleIsOneProblemAtItsLineAndTheRestAreRead) {
  const LoadedRules loaded = rulesOfText(R"([[rule]]
id = "good-one"
title = "Good"
severity = "error"
patterns = ['ok']

[[rule]]
id = "bad-severity"
title = "Bad"
severity = "dreadful"
patterns = ['x']

[[rule]]
id = "no-title"
severity = "error"
patterns = ['x']

[[rule]]
id = "typo"
title = "Typo"
severity = "error"
paterns = ['x']

[[rule]]
id = "bad id!"
title = "Bad id"
severity = "error"
patterns = ['x']

[[rule]]
id = "bad-threshold"
title = "Threshold"
severity = "error"
patterns = ['x']
threshold = { count = 0, seconds = 5 }

[[rule]]
id = "no-patterns"
title = "Nothing to match"
severity = "error"
patterns = []
)",
                                         "site.conf");
  EXPECT_THAT(
      problemTexts(loaded),
      testing::UnorderedElementsAre(
          "site.conf:10: severity must be critical, error, warning or notice",
          "site.conf:13: rule no-title needs a title", "site.conf:22: unknown rule key 'paterns'",
          "site.conf:24: a rule's id is letters, digits, '-', '_' and '.' (at most 64)",
          "site.conf:35: threshold count must be a whole number from 1 to 1000000",
          "site.conf:37: rule no-patterns needs at least one pattern"));
  EXPECT_EQ(idsOf(loaded), std::vector<std::string>{"good-one"});
}

TEST(RuleFilesTest, AFileThatIsNotTomlIsOneProblem) {
  // The header lacks its second closing bracket. The id line below is well formed, but a syntax
  // error discards the whole file, so no rule is read from it.
  const LoadedRules loaded = rulesOfText("[[rule]\nid = \"x\"\n", "broken.conf");
  ASSERT_EQ(loaded.problems.size(), 1u);
  EXPECT_THAT(loaded.problems[0].text(), testing::StartsWith("broken.conf:1: "));
  EXPECT_TRUE(loaded.rules.empty());
}

TEST(RuleFilesTest, SiteDropInsReplaceAndTurnOffShippedRulesInNameOrder) {
  qztest::TempDir dir;
  const std::string shipped = dir.writeFile("share/findings.toml", R"([[rule]]
id = "panic"
title = "Kernel panic"
severity = "critical"
patterns = ['Kernel panic']

[[rule]]
id = "noise"
title = "Noisy"
severity = "notice"
patterns = ['noise']

[[rule]]
id = "link"
title = "Link down"
severity = "warning"
patterns = ['Link is Down']
)");
  // Written before 10-first.conf although it sorts after it, so that name order and order of
  // creation differ.
  dir.writeFile("site/20-later.conf", R"([[rule]]
id = "link"
title = "Link down on the storage network"
severity = "error"
patterns = ['Link is Down']
items = ["/var/log/kern.log"]
)");
  // Turning a rule off takes only its id and `enabled = false`. The link rule here replaces the
  // shipped one and is then replaced itself by 20-later.conf, while local-app is an id the shipped
  // file does not have.
  dir.writeFile("site/10-first.conf", R"([[rule]]
id = "noise"
enabled = false

[[rule]]
id = "link"
title = "Overridden again by 20-later"
severity = "notice"
patterns = ['x']

[[rule]]
id = "local-app"
title = "Our application gave up"
severity = "error"
patterns = ['myapp: giving up']
)");
  // A number where a text is expected spoils this rule alone; the rules from the other files must
  // still load.
  dir.writeFile("site/30-broken.conf", "[[rule]]\nid = \"local-broken\"\nseverity = 3\n");
  // This text is not valid TOML, so reading it would add a second problem to the exact list
  // checked below.
  dir.writeFile("site/README", "not a drop-in\n");
  platform::PosixFileSystem files;
  const LoadedRules loaded = findings::loadRules(files, shipped, dir.pathOf("site"));
  // A replaced rule keeps its shipped place, so link stays after panic, and the new local-app goes
  // to the end. The noise rule is gone altogether.
  EXPECT_THAT(idsOf(loaded), testing::ElementsAre("panic", "link", "local-app"));
  EXPECT_EQ(loaded.rules[1].title, "Link down on the storage network");
  // A replaced rule names the site file it came from, so later problems with it point to the file
  // that has to be edited.
  EXPECT_EQ(loaded.rules[1].file, dir.pathOf("site/20-later.conf"));
  EXPECT_THAT(problemTexts(loaded), testing::ElementsAre(dir.pathOf("site/30-broken.conf") +
                                                         ":3: severity must be a text"));
}

TEST(RuleFilesTest, AMissingShippedFileIsAProblemAndAMissingSiteFolderIsNone) {
  qztest::TempDir dir;
  platform::PosixFileSystem files;
  // The shipped rules are required and the site folder is optional, so exactly one problem is
  // expected, and it names the shipped file. The load still returns, with an empty list of rules.
  const LoadedRules loaded =
      findings::loadRules(files, dir.pathOf("none.toml"), dir.pathOf("no-such-folder"));
  EXPECT_TRUE(loaded.rules.empty());
  ASSERT_EQ(loaded.problems.size(), 1u);
  EXPECT_THAT(loaded.problems[0].text(), testing::StartsWith(dir.pathOf("none.toml") + ": "));
}

}  // namespace
