// What every program of the project answers the same way: --help and --version on standard
// output with status 0, and an unknown option named on one line of standard error, pointing
// to --help, with status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_version.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace {

using qztest::runTool;
using qztest::ToolRun;

const char* const kPrograms[] = {"qzreport", "vek-log", "vek-query"};

// " (git v0.1-3-gc894a73)" in a build from a checkout; nothing in one from a tarball.
const std::string kGitPart =
    std::string(QZ_GIT_DESCRIPTION).empty() ? "" : " (git " QZ_GIT_DESCRIPTION ")";

TEST(CommonOptionsTest, HelpAndVersionGoToStandardOutput) {
  qztest::TempDir temp;
  for (const std::string program : kPrograms) {
    SCOPED_TRACE(program);
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--he"}}) {
      const ToolRun help = runTool(temp, program, arguments);
      EXPECT_EQ(help.status, 0);
      EXPECT_TRUE(help.out.starts_with("Usage: " + program + " ")) << help.out;
      EXPECT_NE(help.out.find("--version"), std::string::npos);
      EXPECT_EQ(help.err, "");
    }
    const ToolRun version = runTool(temp, program, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, program + " (qzlogs) " QZ_PROJECT_VERSION + kGitPart + "\n");
    EXPECT_EQ(version.err, "");
  }
}

TEST(CommonOptionsTest, AMistakeIsNamedOnOneLineWithStatusTwo) {
  qztest::TempDir temp;
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=x"}, "unknown option '--bogus'"},
      {{"-%"}, "unknown option '-%'"},
      {{"--help=x"}, "option --help takes no value"},
      {{"--\x1b]0;title\x07"}, "unknown option '--\\x1B]0;title\\x07'"},
  };
  for (const std::string program : kPrograms) {
    for (const auto& [arguments, message] : cases) {
      SCOPED_TRACE(program + " " + message);
      const ToolRun run = runTool(temp, program, arguments);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, program + ": " + message + " (see --help)\n");
      EXPECT_EQ(run.out, "");
    }
  }
}

}  // namespace
