// vek-query as a user runs it: the newest messages, newest last, selected by terms, in the
// short or the all-fields form, and clear errors with nonzero status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/text/utf8.h"
#include "platform/vek/field_text.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/journal_store_files.h"
#include "platform/vek/store_writer.h"
#include "tests/host/support/json_reader.h"
#include "tests/support/file_watch.h"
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
  // The messages differ in what they lack: a PID of 0 against none, no Time, no Message, and a
  // text with a line break. The directory does not exist yet; appendMessages creates it.
  void SetUp() override {
    ASSERT_TRUE(vek::appendMessages(
        store_,
        {{{"Message", "booting"}, {"Sender", "kernel"}, {"PID", "0"}, {"Time", "1797954397"}},
         {{"Message", "started"}, {"Sender", "systemd"}, {"PID", "1"}, {"Time", "1797954398"}},
         {{"Message", "two\nlines"}, {"Sender", "kernel"}, {"PID", "1"}, {"Time", "1797954399"}},
         {{"Message", "no pid or time"}, {"Sender", "cron"}},
         {{"Sender", "quiet"}, {"Time", "1797954400"}}}));
  }
  // For runs that must succeed without a word on standard error. The checks do not stop the test,
  // so the output is returned even after a failure; tests of errors call runTool themselves.
  std::string query(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-d", store_, "--utc"});
    const ToolRun run = runTool(temp_, "vek-query", arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  }

  qztest::TempDir temp_;
  // Initialized from temp_, so it must stay declared after it. pathOf gives a path without
  // creating anything there.
  std::string store_ = temp_.pathOf("store");
};

TEST_F(VekQueryTest, PrintsTheNewestMessagesNewestLast) {
  // Messages stand in stored order, not sorted by time: the one without a Time keeps its place and
  // shows "-" instead. A PID of 0 is printed, a missing one drops the brackets. The second line of
  // a text is indented to where the text began: 20 columns of time and 11 of "kernel[1]: " make 31
  // spaces.
  EXPECT_EQ(query({}),
            "2026-12-22 15:46:37 kernel[0]: booting\n"
            "2026-12-22 15:46:38 systemd[1]: started\n"
            "2026-12-22 15:46:39 kernel[1]: two\n                               lines\n"
            "- cron: no pid or time\n"
            "2026-12-22 15:46:40 quiet: \n");
  // The limit counts from the newest end, yet the output still runs from older to newer.
  EXPECT_EQ(query({"-n", "2"}), "- cron: no pid or time\n2026-12-22 15:46:40 quiet: \n");
  EXPECT_EQ(query({"-n", "0"}), query({"-n", "5"})) << "0 prints every message";
}

TEST_F(VekQueryTest, OptionsTakeEveryGnuSpellingAndStandAnywhere) {
  const std::string lastTwo = "- cron: no pid or time\n2026-12-22 15:46:40 quiet: \n";
  const std::string newestKernel =
      "2026-12-22 15:46:39 kernel[1]: two\n                               lines\n";
  // A value may be attached, separate or follow '=', even after a short option, and a long name
  // may be cut to an unambiguous prefix such as "--lin". "-an1" is "-a" and "-n1" in one word. In
  // the case with "+", options stand between the terms without ending an alternative; its newest
  // match is the cron message, stored after the last kernel one.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-n5", "--utc", "-d", store_}, query({"-n", "5"})},
      {{"-n2", "--utc", "-d", store_}, lastTwo},
      {{"--lines=2", "--utc", "-d=" + store_}, lastTwo},
      {{"--lines", "2", "--utc", "--directory", store_}, lastTwo},
      {{"-n", "2", "-d" + store_, "--utc"}, lastTwo},
      {{"--lin=2", "--ut", "--dir=" + store_}, lastTwo},
      {{"Sender=kernel", "-d", store_, "--utc", "-n1"}, newestKernel},
      {{"-d", store_, "Sender=cron", "+", "--utc", "Sender=kernel", "-n", "1"},
       "- cron: no pid or time\n"},
      {{"-an1", "-d", store_}, "Sender=quiet\tTime=1797954400\n"},
  };
  for (const auto& [arguments, expected] : cases) {
    // Reads two arguments, so a new case needs at least two.
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    // Called without query(), which adds a "-d" of its own: two named stores are an error.
    const ToolRun run = runTool(temp_, "vek-query", arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
  }
}

TEST_F(VekQueryTest, TermsSelectMessagesAndPlusStartsAnAlternative) {
  const std::string booting = "2026-12-22 15:46:37 kernel[0]: booting\n";
  const std::string started = "2026-12-22 15:46:38 systemd[1]: started\n";
  const std::string twoLines =
      "2026-12-22 15:46:39 kernel[1]: two\n                               lines\n";
  // Terms side by side must all match; "+" joins the groups as alternatives. The result keeps the
  // stored order, whatever the order of the groups. "-n 1" counts matches, not stored messages: it
  // finds the third of the five, though two newer ones follow. No match at all is still status 0,
  // which query() checks.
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
  // Bytes 1 to 255, without NUL. Among them are tab, line feed, '=' and backslash, which the line
  // form has to escape to keep fields and messages apart.
  for (int byte = 1; byte < 0x100; ++byte) everyByte += static_cast<char>(byte);
  // The same bytes serve as key and as value, K occurs twice in one message, and the last message
  // has no fields.
  ASSERT_TRUE(vek::appendMessages(store_, {{{everyByte, everyByte}, {"K", "1"}, {"K", "2"}}, {}}));
  const std::string lines = query({"-a", "-n", "0"});
  EXPECT_TRUE(lines.starts_with("Message=booting\tSender=kernel\tPID=0\tTime=1797954397\n"));

  const std::string copy = temp_.makeDirectory("copy");
  // The lines go to vek-log as its standard input, so this checks that the reader of one tool
  // undoes the escapes of the other.
  const ToolRun run = runTool(temp_, "vek-log", {"-d", copy, "--stdin"}, lines);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<Message> expected = storeMessages(store_);
  // storeMessages returns the newest message first, so the empty one, appended last, is at the
  // beginning. vek-log stores nothing for its empty line.
  expected.erase(expected.begin());  // a message without fields prints as an empty line
  EXPECT_EQ(storeMessages(copy), expected);
}

TEST_F(VekQueryTest, ManyMessagesComeInOrderAcrossBatches) {
  std::vector<Message> messages;
  for (int n = 0; n < 2500; ++n) messages.push_back({{"N", std::to_string(n)}});
  ASSERT_TRUE(vek::appendMessages(store_, messages));
  std::string expected;
  // The newest 1500 of the numbers 0 to 2499 begin at 2500 - 1500 = 1000; the fixture's messages
  // are older and stay out.
  for (int n = 1000; n < 2500; ++n) expected += "N=" + std::to_string(n) + "\n";
  EXPECT_EQ(query({"-a", "-n", "1500"}), expected);
  const std::string all = query({"-a", "-n", "0"});
  // 2500 numbered messages and the fixture's 5. The count works because the line break in
  // "two\nlines" is escaped in this form and adds no line.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2505);
  EXPECT_TRUE(all.ends_with("N=2498\nN=2499\n"));
}

TEST_F(VekQueryTest, AnEmptyStorePrintsNothing) {
  // A directory that exists but holds no data file is a store without messages, status 0; a
  // directory that does not exist is an error with status 1.
  const std::string empty = temp_.makeDirectory("empty");
  const ToolRun run = runTool(temp_, "vek-query", {"-d", empty});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST_F(VekQueryTest, MistakesGiveAClearErrorAndANonzeroStatus) {
  // "messages" is the name of a store's data file, so the tool opens this one and must reject it
  // by its content.
  temp_.writeFile("foreign/messages", "not a store\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;  // the first line of standard error
  };
  // Status 2 marks a wrong command line and comes with the hint at --help; status 1 marks a good
  // command line whose store cannot serve it. So "--boot" on this store gives 1, but "--boot=last"
  // gives 2. "--journal" is accepted as an exact name although "--journal-dir" begins with it;
  // "--jou" fits both and is ambiguous. Control bytes are printed as escapes, so a line feed in a
  // path cannot split the message.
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
      // A native store keeps no boots; a form that names none is wrong before any store.
      {{"-d", store_, "--boot"},
       1,
       "vek-query: --boot: this store keeps no boots (only the journal does)"},
      {{"-d", store_, "-b", "-1", "-p", "err"},
       1,
       "vek-query: --boot: this store keeps no boots (only the journal does)"},
      {{"-d", store_, "--list-boots"},
       1,
       "vek-query: --list-boots: this store keeps no boots (only the journal does)"},
      {{"-d", store_, "--boot=last"},
       2,
       "vek-query: bad boot \"last\" (0, -N, N or a boot ID of 32 hex digits) (see --help)"},
      {{"-d", store_, "--list-boots", "-f"},
       2,
       "vek-query: --follow and --list-boots exclude each other (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ToolRun run = runTool(temp_, "vek-query", c.arguments);
    EXPECT_EQ(run.status, c.status);
    // Without a line end, find returns npos and substr takes the whole text.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.error);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace

namespace {

using vek::Field;

// The Message values of the messages vek-query printed in the line form, in its order.
std::vector<std::string> messageTexts(const std::string& lines) {
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start < lines.size()) {
    const std::size_t end = lines.find('\n', start);
    // The length end - start leaves out the line feed. Parsing undoes the escapes of the line
    // form, so the texts compare with what was stored.
    const qz::Result<Message> message = vek::parseMessageLine(lines.substr(start, end - start));
    // Takes the value of the first field, whatever its key, so it serves the messages with N as
    // well. A line that cannot be parsed or has no fields becomes "?", which keeps one text for
    // each line and shows up in the comparison.
    texts.push_back(message && !message->empty() ? message->front().second : "?");
    start = end + 1;
  }
  return texts;
}

class VekQueryFilterTest : public ::testing::Test {
 protected:
  // "e" has no Level and "f" has no Time, so the tests show what a filter does with a message that
  // lacks its field.
  void SetUp() override {
    // Times around 1797954397, 2026-12-22 15:46:37 UTC.
    ASSERT_TRUE(vek::appendMessages(
        store_, {{{"Message", "a"}, {"Sender", "cron"}, {"Level", "3"}, {"Time", "1797954396"}},
                 {{"Message", "b"}, {"Sender", "backup"}, {"Level", "4"}, {"Time", "1797954397"}},
                 {{"Message", "c"}, {"Sender", "backup"}, {"Level", "6"}, {"Time", "1797954398"}},
                 {{"Message", "d"}, {"Sender", "kernel"}, {"Level", "0"}, {"Time", "1797954399"}},
                 {{"Message", "e"}, {"Sender", "cron"}, {"Time", "1797954400"}},
                 {{"Message", "f"}, {"Sender", "backup"}, {"Level", "2"}}}));
  }
  qztest::TempDir temp_;
  std::string store_ = temp_.pathOf("store");
};

TEST_F(VekQueryFilterTest, TagLevelKernelDatesAndOrderNarrowEveryAlternative) {
  using Texts = std::vector<std::string>;
  // A level takes itself and the lower numbers: "err" is 3 and takes a (3), d (0) and f (2), not b
  // (4), nor e, which has no level. The filters hold for both sides of "+", so e fails there too.
  // A date alone means its midnight, and "f", having no time, is in no range. "-n" counts after
  // filtering, so "-n 2" with a date gives d and e. "-r" takes the same newest messages and turns
  // their order round.
  const std::pair<std::vector<std::string>, Texts> cases[] = {
      {{"-p", "err"}, {"a", "d", "f"}},
      {{"-p", "3"}, {"a", "d", "f"}},
      {{"--priority=warning", "-t", "backup"}, {"b", "f"}},
      {{"-p", "emerg"}, {"d"}},
      {{"-t", "cron"}, {"a", "e"}},
      {{"-k"}, {"d"}},
      {{"Sender=cron", "+", "Sender=kernel", "-p", "err"}, {"a", "d"}},
      // Both borders belong to the range, to the second.
      {{"-S", "2026-12-22 15:46:37", "-U", "2026-12-22 15:46:38"}, {"b", "c"}},
      {{"--since", "2026-12-22 15:46:38"}, {"c", "d", "e"}},
      {{"--until=2026-12-22 15:46:36"}, {"a"}},
      {{"-S", "2026-12-22"}, {"a", "b", "c", "d", "e"}},
      {{"-S", "2026-12-23"}, {}},
      {{"-r", "-n", "2"}, {"f", "e"}},
      {{"-r", "-t", "cron"}, {"e", "a"}},
      {{"-n", "2", "-S", "2026-12-22"}, {"d", "e"}},
  };
  for (const auto& [arguments, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    // The case's options come last, so its "-n 2" wins over the "-n 0" given here.
    std::vector<std::string> all = {"-d", store_, "--utc", "-o", "line", "-n", "0"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ToolRun run = runTool(temp_, "vek-query", all);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(messageTexts(run.out), expected);
  }
}

// A JSON value back to the bytes it stands for: a string's UTF-8, or an array of byte values.
std::optional<std::string> bytesOf(const qztest::JsonValue& value) {
  if (value.kind == qztest::JsonValue::Kind::kString) {
    // Strict encoding can fail, for example on half a surrogate pair, and then the empty optional
    // is handed on as the result.
    return platform::encodeUtf8Strict(platform::Text(value.string.begin(), value.string.end()));
  }
  // vek-query writes values as strings or arrays; an object, a number or anything else is no field
  // value.
  if (value.kind != qztest::JsonValue::Kind::kArray) return std::nullopt;
  std::string bytes;
  for (const qztest::JsonValue& element : value.elements) {
    if (element.kind != qztest::JsonValue::Kind::kNumber) return std::nullopt;
    // The array [255, 254] becomes the two bytes FF FE; the cast brings the numbers from 128 up
    // into a char.
    bytes += static_cast<char>(std::stoi(element.number));
  }
  return bytes;
}

// A JSON object of vek-query back to the message's fields, each key's fields together.
std::optional<Message> messageOf(const qztest::JsonValue& object) {
  Message message;
  for (const qztest::JsonMember& member : object.members) {
    const std::optional<std::string> key =
        platform::encodeUtf8Strict(platform::Text(member.name.begin(), member.name.end()));
    if (!key) return std::nullopt;
    // An array means one of two things, told apart by its first element: [255, 254] is one value
    // given as bytes, ["1", [128]] holds the values of a repeated key. An empty array counts as a
    // single value without bytes.
    const bool several = member.value.kind == qztest::JsonValue::Kind::kArray &&
                         !member.value.elements.empty() &&
                         member.value.elements[0].kind != qztest::JsonValue::Kind::kNumber;
    // Both cases run through one loop, a lone value being wrapped in a vector of one. The range
    // expression is a temporary that lives until the loop ends.
    for (const qztest::JsonValue& one :
         several ? member.value.elements : std::vector<qztest::JsonValue>{member.value}) {
      const std::optional<std::string> value = bytesOf(one);
      if (!value) return std::nullopt;
      // A repeated key gives its fields one after another. The stored order therefore comes back
      // only where equal keys were neighbours, as the two K fields in the test below are.
      message.emplace_back(*key, *value);
    }
  }
  return message;
}

TEST_F(VekQueryFilterTest, JsonGivesEveryFieldBackByteForByte) {
  std::string everyByte;
  for (int byte = 1; byte < 0x100; ++byte) everyByte += static_cast<char>(byte);
  // Message is valid UTF-8 with characters that need care: quotes, a backslash, ESC, tab, line
  // feed, the control character U+009B and the line separator U+2028. Raw, the second K and Every
  // are not valid UTF-8, so they cannot be JSON strings and come as arrays of byte values.
  const std::vector<Message> stored = {
      {{"Message", "caf\xC3\xA9 \x1B[31m \"quoted\" \\ tab\t line\nfeed \xC2\x9B \xE2\x80\xA8"},
       {"Raw", "\xFF\xFE not UTF-8"},
       {"Empty", ""},
       {"K", "1"},
       {"K", "\x80"},
       {"Every", everyByte}},
      {}};
  // A store of its own keeps the fixture's messages out of the output.
  const std::string directory = temp_.pathOf("json");
  ASSERT_TRUE(vek::appendMessages(directory, stored));
  const ToolRun run = runTool(temp_, "vek-query", {"-d", directory, "-o", "json", "-n", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The first line feed must be the end of the first object, because the one inside Message has to
  // be escaped.
  const std::size_t lineEnd = run.out.find('\n');
  ASSERT_NE(lineEnd, std::string::npos);
  EXPECT_EQ(run.out.substr(lineEnd + 1), "{}\n");
  const std::string line = run.out.substr(0, lineEnd);
  // The cast matters where char is signed: a byte such as C3 would be negative there and fail the
  // check.
  for (const char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "no raw control";
  // U+009B is a control character too, but its bytes, C2 9B, both pass the check above, so it
  // needs a search of its own.
  EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos);
  const std::optional<qztest::JsonValue> object = qztest::parseJson(line);
  ASSERT_TRUE(object.has_value()) << line;
  EXPECT_EQ(messageOf(*object), stored[0]);
}

TEST_F(VekQueryFilterTest, JsonWritesEachKeyOnceEvenWhereTwoStoredKeysPrintTheSame) {
  // "k\xff" is no UTF-8 and prints its byte as the escape "k\\xff" spells.
  Message few = {{"k\xff", "a"}, {"k\\xff", "b"}, {"x", "1"}};
  // The same three fields once alone and once followed by 20 more, so that the joining is checked
  // for a short message and for one of 23 fields.
  Message many = few;
  for (int n = 0; n < 20; ++n) many.push_back({"F" + std::to_string(n), "v"});
  const std::string directory = temp_.pathOf("json keys");
  ASSERT_TRUE(vek::appendMessages(directory, {few, many}));
  const ToolRun run = runTool(temp_, "vek-query", {"-d", directory, "-o", "json", "-n", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::size_t lines = 0;
  // The third part counts the lines, while start is moved on at the end of the body.
  for (std::size_t start = 0; start < run.out.size(); ++lines) {
    const std::size_t end = run.out.find('\n', start);
    const std::string line = run.out.substr(start, end - start);
    SCOPED_TRACE(line);
    // In JSON the two backslashes stand for one. Both values gather under the key's first place,
    // in their stored order. Only the start is compared, since the longer message goes on after
    // "x".
    EXPECT_TRUE(line.starts_with("{\"k\\\\xff\":[\"a\",\"b\"],\"x\":\"1\""));
    std::size_t keys = 0;
    // The step of one leaves the match just found, so the search goes on behind it. A second hit
    // would mean a repeated name in the object, of which many JSON readers keep just one value.
    for (std::size_t at = 0; (at = line.find("\"k\\\\xff\":", at)) != std::string::npos; ++at)
      ++keys;
    EXPECT_EQ(keys, 1U);
    EXPECT_TRUE(qztest::parseJson(line).has_value());
    start = end + 1;
  }
  // Makes sure the loop saw both messages; without output it would have checked nothing.
  EXPECT_EQ(lines, 2U);
}

TEST_F(VekQueryFilterTest, ADateOrLevelItCannotReadIsAnErrorNamingIt) {
  // "2026-02-30" has the right form but is no day of the calendar, and 8 is one past the last
  // level, 7. "-f" and "-r" are good options alone; the pair is refused.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-S", "2026-02-30"}, "vek-query: bad date \"2026-02-30\" for --since (see --help)\n"},
      {{"-U", "soon"}, "vek-query: bad date \"soon\" for --until (see --help)\n"},
      {{"-p", "loud"}, "vek-query: bad level \"loud\" (see --help)\n"},
      {{"-p", "8"}, "vek-query: bad level \"8\" (see --help)\n"},
      {{"-o", "xml"}, "vek-query: bad output form \"xml\" (short, json or line) (see --help)\n"},
      {{"-f", "-r"}, "vek-query: --follow and --reverse exclude each other (see --help)\n"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(error);
    std::vector<std::string> all = {"-d", store_};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ToolRun run = runTool(temp_, "vek-query", all);
    EXPECT_EQ(run.status, 2);
    // The store exists and has messages, so the error comes from the option alone. The whole of
    // standard error is compared: nothing may follow the one line.
    EXPECT_EQ(run.err, error);
  }
}

TEST_F(VekQueryFilterTest, AStoreThatIsNotThereIsAnErrorWithOrWithoutFollowing) {
  const std::string missing = temp_.pathOf("missing");
  // Following does not wait for a store to appear: a missing directory ends the tool at once, with
  // the same error as without "-f". What the journal case expects depends on whether the build can
  // read journals.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-d", missing}, "vek-query: no store at " + missing + ": No such file or directory\n"},
      {{"-d", missing, "-f"},
       "vek-query: no store at " + missing + ": No such file or directory\n"},
      {{"--journal-dir", missing},
       vek::journalSupported() ? "vek-query: cannot open the journal in " + missing
                               : std::string("vek-query: this build has no journal support")},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(error);
    const ToolRun run = runTool(temp_, "vek-query", arguments);
    EXPECT_EQ(run.status, 1);
    // Compares the beginning only, as the journal's error goes on after the text given here.
    EXPECT_TRUE(run.err.starts_with(error)) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // The system journal, where this machine has none of its own.
  if (!vek::journal::machineJournalFiles(vek::journal::kSystemJournalDirectories,
                                         vek::journal::kMachineIdFile)
           .empty()) {
    // The cases above have already been checked when the test is skipped here. With real journal
    // files "--journal" would print this machine's messages, which no fixed text can match.
    GTEST_SKIP() << "this machine has a journal: --journal reads it";
  }
  const ToolRun journal = runTool(temp_, "vek-query", {"--journal"});
  EXPECT_EQ(journal.status, 1);
  EXPECT_EQ(journal.err,
            "vek-query: no journal files of this machine in /var/log/journal or "
            "/run/log/journal\n");
}

// Appends `total` numbered messages in batches of 1 to 97 messages, as separate writes.
[[noreturn]] void appendNumbered(const std::string& directory, int from, int total) {
  int n = from;
  // The batch size runs from 1 to 97 and then starts again at 1. For 3000 messages it does not get
  // that far: batches 1 to 76 hold 2926, and batch 77 writes the remaining 74.
  for (int batch = 1; n < from + total; batch = batch % 97 + 1) {
    std::vector<Message> messages;
    for (int k = 0; k < batch && n < from + total; ++k)
      messages.push_back({{"N", std::to_string(n++)}});
    // This runs in a forked child: _exit leaves without the exit handlers and buffered output
    // copied from the test process. The parent reads the status and fails the test on 1.
    if (!vek::appendMessages(directory, messages)) _exit(1);
  }
  _exit(0);
}

TEST_F(VekQueryFilterTest, FollowingShowsEveryAppendedMessageOnceAndEndsOnASignal) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    // A store for each signal, so the second round does not begin with the messages of the first.
    const std::string directory = temp_.makeDirectory(std::string("follow ") + strsignal(signal));
    ASSERT_TRUE(vek::appendMessages(directory, {{{"N", "old"}}, {{"N", "newest"}}}));
    const ToolRun follower =
        qztest::startTool(temp_, "vek-query", {"-d", directory, "-f", "-n", "1", "-o", "line"}, "",
                          false, RLIM_INFINITY, "follower");
    // Once the follower printed the newest message, two writers at once, each appending in
    // batches while it reads.
    const std::string out = qztest::toolFiles(temp_, "follower").out;
    // The writers must not start earlier: the follower would then take one of their messages as
    // the newest, and "newest" would not be its first line.
    ASSERT_TRUE(qztest::waitForLines(out, 1)) << "the follower printed nothing";
    const pid_t first = fork();
    // The first writer takes the numbers 0 to 2999, the second 3000 to 5999, so a number tells who
    // wrote it. appendNumbered does not return, so the children never reach the code below.
    if (first == 0) appendNumbered(directory, 0, 3000);
    const pid_t second = fork();
    if (second == 0) appendNumbered(directory, 3000, 3000);
    // Both writers must have ended well; otherwise missing messages would be blamed on the
    // follower.
    for (const pid_t writer : {first, second}) {
      int status = 0;
      ASSERT_EQ(waitpid(writer, &status, 0), writer);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Once the follower printed the last message of both writers (or, failing, after a long
    // while: the count below then says what is missing).
    qztest::waitForLines(out, 6001);
    // 6001 lines are the first one and two times 3000. A signal sent earlier could end the
    // follower before it has read everything.
    kill(follower.pid, signal);
    const ToolRun ended = qztest::finishTool(temp_, follower, "follower");
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(ended.err, "");
    const std::vector<std::string> texts = messageTexts(ended.out);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "newest") << "the newest message, then the appended ones";
    std::vector<std::string> appended(texts.begin() + 1, texts.end());
    std::vector<std::string> expected;
    for (int n = 0; n < 6000; ++n) expected.push_back(std::to_string(n));
    // Each writer's messages in its order; both writers' together exactly once.
    std::vector<std::string> sorted = appended;
    // Both lists are sorted as text, "10" before "2", which does no harm as they are sorted alike.
    // Equal lists mean that no number is missing and none came twice.
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    // The last number seen of each writer, set to one before its first: -1 for the writer from 0,
    // 2999 for the one from 3000.
    int last[2] = {-1, 2999};
    for (const std::string& text : appended) {
      const int n = std::stoi(text);
      // n / 3000 is the writer's index, 0 or 1, so 3000 is compared with 2999 + 1. How the two
      // writers' messages mix is left open; within one writer there may be no gap and no step
      // back.
      EXPECT_EQ(n, last[n / 3000] + 1) << "writer " << n / 3000 << " out of order";
      last[n / 3000] = n;
    }
  }
}

struct FollowedChange {
  const char* name;
  // What happens to the store once the follower printed "m2"; `data` is its data file.
  std::function<void(const std::string& directory, const std::string& data)> change;
  std::vector<std::string> printed;  // all the follower prints, in order
  // When true, the notice on standard error is required; when false, standard error must be empty.
  bool missedMayBeTold;              // whether it says that messages may have been missed
};

// Gives 0 for a file that cannot be examined as well as for an empty one.
std::uint64_t fileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

TEST_F(VekQueryFilterTest, FollowingGoesOnAcrossARotatedCutBackOrReplacedDataFile) {
  // An ASSERT inside a lambda leaves the lambda, not the test, and needs it to return void; after
  // a failed append the test goes on and fails at its comparisons.
  const auto append = [](const std::string& directory, std::vector<std::string> texts) {
    std::vector<Message> messages;
    for (std::string& text : texts) messages.push_back({{"N", std::move(text)}});
    ASSERT_TRUE(vek::appendMessages(directory, messages));
  };
  // Declared before the cases because their functions capture it by reference; the loop below sets
  // it anew for each store before the change runs.
  std::uint64_t sizeWithM1 = 0;
  const FollowedChange cases[] = {
      {"rotated away, then a new file",
       [&](const std::string& directory, const std::string& data) {
         // The old file lives on under another name with its content unchanged; what the follower
         // has to notice is that the path now leads to a new file.
         ASSERT_EQ(std::rename(data.c_str(), (data + ".1").c_str()), 0);
         append(directory, {"m3"});
         append(directory, {"m4"});
       },
       {"m2", "m3", "m4"},
       true},
      {"cut to nothing, then appended to",
       [&](const std::string& directory, const std::string& data) {
         // The file stays the same one but is now shorter than what was already read. Reading on
         // from the old position would miss m3 and m4.
         ASSERT_EQ(truncate(data.c_str(), 0), 0);
         append(directory, {"m3"});
         append(directory, {"m4"});
       },
       {"m2", "m3", "m4"},
       true},
      {"another file of the same size put in its place",
       [&](const std::string& directory, const std::string& data) {
         // Built in a directory beside the store and moved into place in one step, so the follower
         // never sees half of it.
         const std::string other = directory + " other";
         ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
         append(other, {"x1", "x2"});
         // "x1" and "x2" are as long as "m1" and "m2", so the files agree in size and the size
         // cannot give the exchange away. The check makes sure the case still tests that.
         ASSERT_EQ(fileSize(other + "/messages"), fileSize(data));
         ASSERT_EQ(std::rename((other + "/messages").c_str(), data.c_str()), 0);
       },
       {"m2", "x1", "x2"},
       true},
      {"the printed record cut back, one of the same length appended",
       [&](const std::string& directory, const std::string& data) {
         // Cuts off the record of m2, and m5, just as long, brings the file back to its former
         // size. Starting over then prints m1 too, which "-n 1" had held back before: hence m2,
         // m1, m5.
         ASSERT_EQ(truncate(data.c_str(), static_cast<off_t>(sizeWithM1)), 0);
         append(directory, {"m5"});
       },
       {"m2", "m1", "m5"},
       true},
      {"appended to as usual",
       [&](const std::string& directory, const std::string&) {
         append(directory, {"m3"});
         append(directory, {"m4"});
       },
       {"m2", "m3", "m4"},
       false},
  };
  for (const FollowedChange& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string directory = temp_.makeDirectory(std::string("followed ") + c.name);
    const std::string data = directory + "/messages";
    // m1 and m2 are appended separately so that the size can be taken between them, at the border
    // of the two records.
    append(directory, {"m1"});
    sizeWithM1 = fileSize(data);
    append(directory, {"m2"});
    const ToolRun follower =
        qztest::startTool(temp_, "vek-query", {"-d", directory, "-f", "-n", "1", "-o", "line"}, "",
                          false, RLIM_INFINITY, "follower");
    const std::string out = qztest::toolFiles(temp_, "follower").out;
    // The change must wait for this line, or the follower might start on the changed file and
    // never have printed m2.
    ASSERT_TRUE(qztest::waitForLines(out, 1)) << "the follower printed nothing";
    c.change(directory, data);
    // The result is not used: if the wait runs out, the comparison below shows which messages are
    // missing.
    qztest::waitForLines(out, c.printed.size());
    // Anything more it would print for the change comes before a message appended now: once
    // that one is there, the follower has read past the change.
    append(directory, {"last"});
    // One line more than the change gives, for "last". A message printed twice would stand before
    // it and spoil the comparison, so repeats are found as well as losses.
    qztest::waitForLines(out, c.printed.size() + 1);
    kill(follower.pid, SIGTERM);
    const ToolRun ended = qztest::finishTool(temp_, follower, "follower");
    EXPECT_EQ(ended.status, 0) << ended.err;
    std::vector<std::string> printed = c.printed;
    printed.push_back("last");
    EXPECT_EQ(messageTexts(ended.out), printed);
    if (c.missedMayBeTold) {
      // Searched for within standard error instead of compared with all of it, so other output
      // beside the notice does not fail the case.
      EXPECT_NE(ended.err.find("vek-query: the store's data file was replaced, cut back or "
                               "rewritten: following it from its start; messages written before "
                               "that may have been missed\n"),
                std::string::npos)
          << ended.err;
    } else {
      // An ordinary append must not be taken for a replaced file, so no notice may appear.
      EXPECT_EQ(ended.err, "");
    }
  }
}

}  // namespace
