// qzreport's findings options: on by default, turned off alone, rules chosen by lists of ids,
// and the forms refused.
#include <gtest/gtest.h>

#include "host/program/command_line.h"

namespace {

using qz::CommandLineError;
using qz::CommandLineOptions;
using qz::parseCommandLine;

TEST(CommandLineFindingsTest, AcceptedForms) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool findings;
    std::optional<std::string> directory;
    std::vector<std::string> only;
    std::vector<std::string> skip;
  };
  const Case cases[] = {
      {"on by default", {}, true, std::nullopt, {}, {}},
      {"off", {"--no-findings"}, false, std::nullopt, {}, {}},
      {"another site folder", {"--findings-dir", "/srv/rules"}, true, "/srv/rules", {}, {}},
      {"one id", {"--findings-only=oom-kill"}, true, std::nullopt, {"oom-kill"}, {}},
      {"ids and a prefix of the name",
       {"--findings-s", "ssh-failed-logins,link-down", "--findings-only", "a,b,c"},
       true,
       std::nullopt,
       {"a", "b", "c"},
       {"ssh-failed-logins", "link-down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed))
        << std::get<CommandLineError>(parsed).message;
    const CommandLineOptions& options = std::get<CommandLineOptions>(parsed);
    EXPECT_EQ(options.findings, c.findings);
    EXPECT_EQ(options.findingsDirectory, c.directory);
    EXPECT_EQ(options.findingsOnly, c.only);
    EXPECT_EQ(options.findingsSkip, c.skip);
  }
}

TEST(CommandLineFindingsTest, RefusedForms) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--findings-only", "a,,b"}, "option --findings-only needs rule ids separated by commas"},
      {{"--findings-skip", ","}, "option --findings-skip needs rule ids separated by commas"},
      {{"--findings-only", "a,"}, "option --findings-only needs rule ids separated by commas"},
      {{"--findings-dir", ""}, "option --findings-dir needs a non-empty value"},
      {{"--no-findings", "--findings-only", "a"},
       "option --no-findings cannot be given with another findings option"},
      {{"--no-findings=yes"}, "option --no-findings takes no value"},
      {{"--findings"}, "ambiguous option '--findings' "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const auto parsed = parseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
    EXPECT_EQ(std::get<CommandLineError>(parsed).message.substr(0, c.message.size()), c.message);
  }
}

TEST(CommandLineFindingsTest, UsageNamesTheFindingsOptions) {
  const std::string usage = qz::usageText("qzreport");
  for (const char* option :
       {"--no-findings", "--findings-dir", "--findings-only", "--findings-skip"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
