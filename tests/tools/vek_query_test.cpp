// vek-query as a user runs it: the newest messages, newest last, selected by terms, in the
// short or the all-fields form, and clear errors with nonzero status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vek/store_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/store_contents.h"
#include "tests/support/temp_dir.h"

namespace {

using qztest::oldestFirst;
using qztest::runTool;
using qztest::storeMessages;
using qztest::ToolRun;
using vek::Message;

class VekQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vek::appendMessages(
        store_,
        {{{"Message", "booting"}, {"Sender", "kernel"}, {"PID", "0"}, {"Time", "1797954397"}},
         {{"Message", "started"}, {"Sender", "systemd"}, {"PID", "1"}, {"Time", "1797954398"}},
         {{"Message", "two\nlines"}, {"Sender", "kernel"}, {"PID", "1"}, {"Time", "1797954399"}},
         {{"Message", "no pid or time"}, {"Sender", "cron"}},
         {{"Sender", "quiet"}, {"Time", "1797954400"}}}));
  }
  std::string query(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-d", store_, "--utc"});
    const ToolRun run = runTool(temp_, "vek-query", arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  }

  qztest::TempDir temp_;
  std::string store_ = temp_.pathOf("store");
};

TEST_F(VekQueryTest, PrintsTheNewestMessagesNewestLast) {
  EXPECT_EQ(query({}),
            "2026-12-22 15:46:37 kernel[0]: booting\n"
            "2026-12-22 15:46:38 systemd[1]: started\n"
            "2026-12-22 15:46:39 kernel[1]: two\nlines\n"
            "- cron: no pid or time\n"
            "2026-12-22 15:46:40 quiet: \n");
  EXPECT_EQ(query({"-n", "2"}), "- cron: no pid or time\n2026-12-22 15:46:40 quiet: \n");
  EXPECT_EQ(query({"-n", "0"}), query({"-n", "5"})) << "0 prints every message";
}

TEST_F(VekQueryTest, OptionsTakeEveryGnuSpellingAndStandAnywhere) {
  const std::string lastTwo = "- cron: no pid or time\n2026-12-22 15:46:40 quiet: \n";
  const std::string newestKernel = "2026-12-22 15:46:39 kernel[1]: two\nlines\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-n5", "--utc", "-d", store_}, query({"-n", "5"})},
      {{"-n2", "--utc", "-d", store_}, lastTwo},
      {{"--lines=2", "--utc", "-d=" + store_}, lastTwo},
      {{"--lines", "2", "--utc", "--directory", store_}, lastTwo},
      {{"-n", "2", "-d" + store_, "--utc"}, lastTwo},
      {{"--li=2", "--ut", "--dir=" + store_}, lastTwo},
      {{"Sender=kernel", "-d", store_, "--utc", "-n1"}, newestKernel},
      {{"-d", store_, "Sender=cron", "+", "--utc", "Sender=kernel", "-n", "1"},
       "- cron: no pid or time\n"},
      {{"-an1", "-d", store_}, "Sender=quiet\tTime=1797954400\n"},
  };
  for (const auto& [arguments, expected] : cases) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    const ToolRun run = runTool(temp_, "vek-query", arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
  }
}

TEST_F(VekQueryTest, TermsSelectMessagesAndPlusStartsAnAlternative) {
  const std::string booting = "2026-12-22 15:46:37 kernel[0]: booting\n";
  const std::string started = "2026-12-22 15:46:38 systemd[1]: started\n";
  const std::string twoLines = "2026-12-22 15:46:39 kernel[1]: two\nlines\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"Sender=kernel"}, booting + twoLines},
      {{"Sender=kernel", "PID=1"}, twoLines},
      {{"Sender=kernel", "PID=0", "+", "Sender=systemd"}, booting + started},
      {{"Sender=nobody"}, ""},
      {{"-n", "1", "Sender=kernel"}, twoLines},
  };
  for (const auto& [arguments, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    EXPECT_EQ(query(arguments), expected);
  }
}

TEST_F(VekQueryTest, TheAllFieldsFormFeedsVekLogBackTheSameMessages) {
  std::string everyByte;
  for (int byte = 1; byte < 0x100; ++byte) everyByte += static_cast<char>(byte);
  ASSERT_TRUE(vek::appendMessages(store_, {{{everyByte, everyByte}, {"K", "1"}, {"K", "2"}}, {}}));
  const std::string lines = query({"-a", "-n", "0"});
  EXPECT_TRUE(lines.starts_with("Message=booting\tSender=kernel\tPID=0\tTime=1797954397\n"));

  const std::string copy = temp_.makeDirectory("copy");
  const ToolRun run = runTool(temp_, "vek-log", {"-d", copy, "--stdin"}, lines);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<Message> expected = storeMessages(store_);
  expected.erase(expected.begin());  // a message without fields prints as an empty line
  EXPECT_EQ(storeMessages(copy), expected);
}

TEST_F(VekQueryTest, ManyMessagesComeInOrderAcrossBatches) {
  std::vector<Message> messages;
  for (int n = 0; n < 2500; ++n) messages.push_back({{"N", std::to_string(n)}});
  ASSERT_TRUE(vek::appendMessages(store_, messages));
  std::string expected;
  for (int n = 1000; n < 2500; ++n) expected += "N=" + std::to_string(n) + "\n";
  EXPECT_EQ(query({"-a", "-n", "1500"}), expected);
  const std::string all = query({"-a", "-n", "0"});
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2505);
  EXPECT_TRUE(all.ends_with("N=2498\nN=2499\n"));
}

TEST_F(VekQueryTest, AnEmptyStorePrintsNothing) {
  const std::string empty = temp_.makeDirectory("empty");
  const ToolRun run = runTool(temp_, "vek-query", {"-d", empty});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST_F(VekQueryTest, MistakesGiveAClearErrorAndANonzeroStatus) {
  temp_.writeFile("foreign/messages", "not a store\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;  // the first line of standard error
  };
  const Case cases[] = {
      {{"-d", temp_.pathOf("missing")},
       1,
       "vek-query: no store at " + temp_.pathOf("missing") + ": No such file or directory"},
      {{"-d", temp_.pathOf("foreign")},
       1,
       "vek-query: " + temp_.pathOf("foreign/messages") + " is not a store data file"},
      {{"-d", store_, "Sender"},
       2,
       "vek-query: bad term: field \"Sender\" has no '=' (see --help)"},
      {{"-d", store_, "Sen\x1b[2Jder"},
       2,
       "vek-query: bad term: field \"Sen\\x1B[2Jder\" has no '=' (see --help)"},
      {{"-d", temp_.pathOf("new\nline")},
       1,
       "vek-query: no store at " + temp_.pathOf("new\\x0Aline") + ": No such file or directory"},
      {{"-d", store_, "-n", "ten"}, 2, "vek-query: bad count \"ten\" (see --help)"},
      {{"-d", store_, "-n", "-1"}, 2, "vek-query: bad count \"-1\" (see --help)"},
      {{"-d", store_, "+", "A=1"}, 2, "vek-query: \"+\" needs terms on both sides (see --help)"},
      {{"-d", store_, "A=1", "+"}, 2, "vek-query: \"+\" needs terms on both sides (see --help)"},
      {{"-d", store_, "--bogus"}, 2, "vek-query: unknown option '--bogus' (see --help)"},
      {{"-d", store_, "-n"}, 2, "vek-query: option -n needs a value (see --help)"},
      {{"-d", store_, "-d", store_}, 2, "vek-query: more than one store named (see --help)"},
      {{"-d", store_, "--journal"}, 2, "vek-query: more than one store named (see --help)"},
      {{"-d", store_, "--jou"},
       2,
       "vek-query: ambiguous option '--jou' (--journal, --journal-dir) (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ToolRun run = runTool(temp_, "vek-query", c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.error);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
