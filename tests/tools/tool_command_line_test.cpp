// How a tool reads its command line: the options applied in order through the tool's own
// apply, --help and --version taken as the action where they stand, the first error ending
// the reading; and what it answers before its own work.
#include "tools/tool_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace cli = qz::cli;

enum { kLines, kFollow };

constexpr cli::Option kOptions[] = {
    {kLines, 'n', "lines", cli::Value::kRequired, "N", "print N lines"},
    {kFollow, 'f', "follow", cli::Value::kNone, "", "follow"},
    cli::kHelpOption,
    cli::kVersionOption,
};

constexpr cli::ProgramHelp kHelp = {"vek-test", "[OPTION]... WORD...", "Tests.", ""};

TEST(ToolCommandLineTest, AppliesTheOptionsInOrderAndTakesHelpAndVersionAsTheAction) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> applied;  // "n=VALUE" or "f", in order
    vektools::Action action;
    std::vector<std::string> operands;
    std::string error;
  } cases[] = {
      {{"-n", "5", "word", "-f"}, {"n=5", "f"}, vektools::Action::kRun, {"word"}, ""},
      {{"-f", "--help", "-n", "bad"}, {"f"}, vektools::Action::kHelp, {}, ""},
      {{"-n", "2", "--version"}, {"n=2"}, vektools::Action::kVersion, {}, ""},
      // The tool's own refusal ends the reading: nothing after it is applied.
      {{"-f", "-n", "bad", "-n", "3"}, {"f", "n=bad"}, vektools::Action::kRun, {}, "bad count"},
      {{"-f", "-n", "bad", "--help"}, {"f", "n=bad"}, vektools::Action::kRun, {}, "bad count"},
      // The parser's refusal comes before any option is applied.
      {{"-f", "--nope"}, {}, vektools::Action::kRun, {}, "--nope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::vector<std::string> applied;
    vektools::Action action = vektools::Action::kRun;
    const qz::Result<std::vector<std::string>> operands = vektools::applyOptions(
        kOptions, c.arguments, cli::Operands::kAnywhere, action,
        [&](const cli::GivenOption& given) -> qz::Status {
          applied.push_back(given.id() == kLines ? "n=" + *given.value : "f");
          if (given.id() == kLines && *given.value == "bad") return qz::Error{"bad count"};
          return {};
        });
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(action, c.action);
    if (c.error.empty()) {
      ASSERT_TRUE(operands) << operands.error();
      if (c.action == vektools::Action::kRun) {
        EXPECT_EQ(*operands, c.operands);
      }
    } else {
      ASSERT_FALSE(operands);
      EXPECT_NE(operands.error().find(c.error), std::string::npos) << operands.error();
    }
  }
}

TEST(ToolCommandLineTest, AnswersAUsageErrorOrTheHelpBeforeTheRun) {
  testing::internal::CaptureStderr();
  // A usage error is answered even when --help came before it.
  EXPECT_EQ(vektools::answerBeforeRun(qz::Error{"no word given"}, vektools::Action::kHelp, kHelp,
                                      kOptions),
            2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vek-test: no word given (see --help)\n");

  testing::internal::CaptureStdout();
  EXPECT_EQ(vektools::answerBeforeRun({}, vektools::Action::kHelp, kHelp, kOptions), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("--lines"), std::string::npos);

  testing::internal::CaptureStdout();
  EXPECT_EQ(vektools::answerBeforeRun({}, vektools::Action::kRun, kHelp, kOptions), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
