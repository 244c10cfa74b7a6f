// qzreport's narrowing options: the forms accepted (dates, a boot with or without its value,
// levels by name or number, lists of name keys) and those refused, each naming what is wrong.
#include <gtest/gtest.h>

#include "host/program/command_line.h"

namespace {

using qz::CommandLineError;
using qz::CommandLineOptions;
using qz::parseCommandLine;

CommandLineOptions parsed(const std::vector<std::string>& arguments) {
  const auto result = parseCommandLine(arguments);
  EXPECT_TRUE(std::holds_alternative<CommandLineOptions>(result))
      << std::get<CommandLineError>(result).message;
  return std::holds_alternative<CommandLineOptions>(result) ? std::get<CommandLineOptions>(result)
                                                            : CommandLineOptions{};
}

TEST(CommandLineNarrowingTest, AcceptedForms) {
  const CommandLineOptions none = parsed({});
  EXPECT_FALSE(none.narrows());
  EXPECT_FALSE(none.listItems);

  const CommandLineOptions all =
      parsed({"--since", "2026-12-22 10:00", "--until=-1h", "--utc", "--priority", "warning",
              "--only", "vek_messages_description,mail_log_description",
              "--skip=ppp_log_description", "--iso-dates"});
  EXPECT_TRUE(all.narrows());
  EXPECT_EQ(all.since, "2026-12-22 10:00");
  EXPECT_EQ(all.until, "-1h");
  EXPECT_TRUE(all.utc);
  EXPECT_EQ(all.priority, 4);
  EXPECT_EQ(all.only,
            (std::vector<std::string>{"vek_messages_description", "mail_log_description"}));
  EXPECT_EQ(all.skip, std::vector<std::string>{"ppp_log_description"});
  EXPECT_TRUE(all.isoDates);

  struct BootCase {
    std::vector<std::string> arguments;
    const char* boot;
  };
  const BootCase boots[] = {
      {{"--boot"}, "0"},
      {{"--boot", "-1"}, "-1"},
      {{"--bo", "-2"}, "-2"},
      {{"--boot=3"}, "3"},
      {{"--boot", "0123456789abcdef0123456789ABCDEF"}, "0123456789abcdef0123456789ABCDEF"},
      {{"--boot", "--priority", "err"}, "0"},
  };
  for (const BootCase& c : boots) {
    SCOPED_TRACE(c.arguments.back());
    EXPECT_EQ(parsed(c.arguments).boot, c.boot);
  }
  EXPECT_EQ(parsed({"--priority", "3"}).priority, 3);
  EXPECT_TRUE(parsed({"--list-items"}).listItems);
}

TEST(CommandLineNarrowingTest, RefusedFormsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"--since", "yesterdayish"}, "bad date 'yesterdayish' for --since"},
      {{"--until", "2026-02-30"}, "bad date '2026-02-30' for --until"},
      {{"--priority", "loud"},
       "bad level 'loud' (expected emerg, alert, crit, err, warning, notice, info, debug or 0 to "
       "7)"},
      {{"--priority", "8"},
       "bad level '8' (expected emerg, alert, crit, err, warning, notice, info, debug or 0 to "
       "7)"},
      {{"--boot=latest"}, "bad boot 'latest' (expected 0, -N, N or a boot ID of 32 hex digits)"},
      {{"--only", "a,,b"}, "option --only needs name keys separated by commas"},
      {{"--skip", ","}, "option --skip needs name keys separated by commas"},
      {{"--since", "today", "--since", "now"}, "option --since given more than once"},
      {{"--from-json", "saved.json", "--priority", "err"},
       "option --from-json cannot be given with options for the module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const auto result = parseCommandLine(c.arguments);
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(result));
    EXPECT_EQ(std::get<CommandLineError>(result).message, c.message);
  }
}

}  // namespace
