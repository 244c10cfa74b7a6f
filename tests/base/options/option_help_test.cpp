// The help made from a table of options: the forms, the summary, one entry per option with
// its help in one column, and the epilogue; and the line of a usage error.
#include "base/options/option_help.h"

#include <gtest/gtest.h>

namespace qz::cli {
namespace {

TEST(OptionHelpTest, LaysOutEveryOptionOfTheTable) {
  constexpr Option kTable[] = {
      {0, 'n', "lines", Value::kRequired, "N", "print the newest N messages\n(0: all of them)"},
      {1, '\0', "utc", Value::kNone, "", "dates in UTC"},
      {2, 'c', "color", Value::kOptional, "WHEN", "colours"},
      {3, 'q', "", Value::kNone, "", "quiet"},
      {4, 'k', "", Value::kRequired, "KEY", "sort by KEY"},
      {5, '\0', "a-very-long-option-name", Value::kRequired, "VALUE", "long"},
      {6, '\0', "silent", Value::kNone, "", ""},
      kHelpOption,
  };
  const ProgramHelp program = {"tool", "[OPTION]... FILE\n--list",
                               "Does one thing.\nAnd does it well.", "Exit status: 0."};
  EXPECT_EQ(helpText(program, kTable),
            "Usage: tool [OPTION]... FILE\n"
            "  or:  tool --list\n"
            "Does one thing.\n"
            "And does it well.\n"
            "\n"
            "  -n, --lines=N       print the newest N messages\n"
            "                      (0: all of them)\n"
            "      --utc           dates in UTC\n"
            "  -c, --color[=WHEN]  colours\n"
            "  -q                  quiet\n"
            "  -k KEY              sort by KEY\n"
            "      --a-very-long-option-name=VALUE\n"
            "                      long\n"
            "      --silent\n"
            "  -h, --help          show this help and exit\n"
            "\n"
            "Exit status: 0.\n");
}

TEST(OptionHelpTest, AUsageErrorIsOneLinePointingToTheHelp) {
  EXPECT_EQ(usageErrorLine("vek-log", "no message given"),
            "vek-log: no message given (see --help)\n");
}

}  // namespace
}  // namespace qz::cli
