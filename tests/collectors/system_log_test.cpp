// The system log collector over real stores in a temporary directory, made the default
// store for each test. Dates print in German and UTC, whose medium form is plain ASCII
// ("22.12.2026, 15:46:37", 20 code units), so line lengths can be counted by eye.
#include "collectors/system_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vek/default_store.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek_handle.h"
#include "platform/vek/vek_testing.h"
#include "tests/support/icu_defaults.h"
#include "tests/support/system_log_items.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using qztest::expectedSystemLogItem;

constexpr std::int64_t kTime = 1797954397;  // 2026-12-22 15:46:37 UTC
const Text kDateText = u"22.12.2026, 15:46:37";

vek::Message message(std::vector<vek::Field> fields) { return fields; }

// A message whose line is kDateText + " s[1]: " + text: 27 code units plus the text.
vek::Message plain(const std::string& text, std::int64_t time = kTime) {
  return {{"Sender", "s"}, {"PID", "1"}, {"Message", text}, {"Time", std::to_string(time)}};
}

// Equals the line of plain() for its default time, since the date text is fixed. The bytes are
// widened one by one, not decoded, so the text has to be ASCII.
Text plainLine(const std::string& text) {
  return kDateText + u" s[1]: " + Text(text.begin(), text.end());
}

// The separator goes in front of a line once there is text before it, so no LF follows the last
// line. This relies on a non-empty first line, which a marker or a dated line is.
Text joined(const std::vector<Text>& lines) {
  Text text;
  for (const Text& line : lines) text += (text.empty() ? u"" : u"\n") + line;
  return text;
}

class SystemLogTest : public ::testing::Test {
 protected:
  // The baseline is taken after the fixture's members are built and compared in TearDown before
  // they are destroyed. What the members hold therefore cancels out, and a difference comes from
  // the test body.
  void SetUp() override { liveAtStart_ = vek::testing::liveObjectCount(); }
  void TearDown() override {
    EXPECT_EQ(vek::testing::liveObjectCount(), liveAtStart_) << "every store object released";
  }

  // Adds to whatever the store already holds; a test that wants a fresh store removes its messages
  // first. A failed assertion here returns from this helper alone, and the test body goes on.
  void append(const std::vector<vek::Message>& messages) {
    const qz::Status appended = vek::appendMessages(storeDirectory_, messages);
    ASSERT_TRUE(appended) << appended.error();
  }
  // Passes no query, so messages of every sender are candidates. The limit counts UTF-16 code
  // units of the lines.
  Text collect(std::uint64_t maxSize, std::optional<qz::Date>* date = nullptr) {
    return stringWithResultsOfVEKQuery(system_.system(), nullptr, maxSize, date);
  }
  std::vector<std::string>& logLines() { return system_.log().lines; }

  // The order of these members matters: the directory is made under the root of system_, and the
  // default store needs the directory's path. Destruction runs in reverse, so the default is given
  // up before the system goes.
  qztest::TestSystem system_;
  qztest::ScopedIcuDefaults icu_{"de_DE", "UTC"};
  std::string storeDirectory_ = system_.root().makeDirectory("store");
  vek::ScopedDefaultStore defaultStore_{storeDirectory_};
  std::int64_t liveAtStart_ = 0;
};

TEST_F(SystemLogTest, ALimitOfZeroOpensTheStoreButSearchesNothing) {
  append({plain("a")});
  // Starts with a value, so that an empty date afterwards proves the collector cleared it and did
  // not merely leave it alone.
  std::optional<qz::Date> date = qz::Date{5};
  const std::uint64_t searchesBefore = vek::testing::matchCallCount();
  EXPECT_EQ(collect(0, &date), u"");
  EXPECT_EQ(vek::testing::matchCallCount(), searchesBefore);
  EXPECT_EQ(date, std::nullopt);
  EXPECT_TRUE(logLines().empty());
}

TEST_F(SystemLogTest, LinesRunOldestFirstWithNoNewlineAfterTheNewest) {
  // The second message has neither Sender nor PID, and its line keeps the bare brackets. The third
  // gives its fields in another order, which must not change its line.
  append({message({{"Sender", "kernel"}, {"PID", "0"}, {"Message", "ok"}, {"Time", "1797954397"}}),
          message({{"Message", "ok"}, {"Time", "1797954398"}}),
          message({{"Time", "1797954399"}, {"Message", "newest"}, {"PID", "7"}, {"Sender", "s"}})});
  std::optional<qz::Date> date;
  EXPECT_EQ(collect(131072, &date),
            u"22.12.2026, 15:46:37 kernel[0]: ok\n"
            u"22.12.2026, 15:46:38 []: ok\n"
            u"22.12.2026, 15:46:39 s[7]: newest");
  EXPECT_EQ(date, qz::Date{1797954399});
}

TEST_F(SystemLogTest, AMessageWithoutMessageIsSkippedAndOneWithoutTimeHasAnEmptyDateText) {
  // The last message has the latest Time but no Message, so it may supply neither a line nor the
  // date. The undated one does give a line, which starts with the space that follows the empty
  // date text.
  append({plain("dated"), message({{"Sender", "s"}, {"PID", "1"}, {"Message", "undated"}}),
          message({{"Sender", "x"}, {"Time", "1797999999"}})});
  std::optional<qz::Date> date;
  EXPECT_EQ(collect(131072, &date), kDateText + u" s[1]: dated\n s[1]: undated");
  EXPECT_EQ(date, qz::Date{kTime}) << "the newest message with both Message and Time";
}

TEST_F(SystemLogTest, TimeIsReadAsItsLeadingDecimalInteger) {
  // Leading blanks and a sign are accepted and reading stops at the first character that is not a
  // digit, so "+30.9" gives 30. Text without a number gives the date 0, not a missing date.
  const std::pair<const char*, double> cases[] = {
      {"later", 0}, {"", 0}, {"  -12abc", -12}, {"+30.9", 30}, {"1797954397", 1797954397}};
  for (const auto& [time, seconds] : cases) {
    SCOPED_TRACE(time);
    // Without this the messages of earlier cases would stay in the store beside the one under
    // test.
    std::filesystem::remove_all(storeDirectory_ + "/messages");
    append({message({{"Message", "m"}, {"Time", time}})});
    std::optional<qz::Date> date;
    collect(131072, &date);
    EXPECT_EQ(date, qz::Date{seconds});
  }
}

TEST_F(SystemLogTest, TheLineThatReachesTheLimitStaysBehindTheMarker) {
  append({plain("one"), plain("two"), plain("thr")});  // lines of 30 code units each
  struct Case {
    std::uint64_t limit;
    std::vector<Text> expected;
  };
  // Lines are added newest first until their total reaches the limit, and the line that reaches it
  // is kept whole. At 31, "thr" makes 30 and "two" makes 60, so the search stops there. At 90 the
  // oldest line reaches the limit exactly and the marker appears although nothing older was left
  // out. At 91 the total stays at 90 and there is no marker, which also shows that the LFs between
  // lines are not counted.
  const Case cases[] = {
      {1, {u"...", plainLine("thr")}},
      {30, {u"...", plainLine("thr")}},
      {31, {u"...", plainLine("two"), plainLine("thr")}},
      {60, {u"...", plainLine("two"), plainLine("thr")}},
      {90, {u"...", plainLine("one"), plainLine("two"), plainLine("thr")}},
      {91, {plainLine("one"), plainLine("two"), plainLine("thr")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    EXPECT_EQ(collect(c.limit), joined(c.expected));
  }
}

TEST_F(SystemLogTest, AMessageWithLineBreaksIsOneLineCountedOnce) {
  append({plain("older"), plain("first\nsecond\r\nthird")});
  const Text line = plainLine("first\nsecond\r\nthird");
  // The newest line has 27 + 19 = 46 code units, its inner line breaks included. A limit of 46 is
  // reached by it alone; at 47 the older line is still taken and brings the total to 78.
  EXPECT_EQ(collect(line.size()), u"...\n" + line);
  EXPECT_EQ(collect(line.size() + 1), u"...\n" + plainLine("older") + u"\n" + line);
  EXPECT_EQ(collect(1000), plainLine("older") + u"\n" + line);
}

TEST_F(SystemLogTest, EachFieldIsDecodedAsUtf8OrElseByTheCodePage) {
  // Sender is valid UTF-8 and Message is not. One decoding chosen for the whole message would turn
  // the two bytes of U+00EB into two characters.
  append({message({{"Sender", "Zo\xC3\xAB"},
                   {"PID", "1"},
                   {"Message", "\x80 caf\xC3"},
                   {"Time", "1797954397"}})});
  // U+00EB from valid UTF-8; 0x80 is U+00C4 and 0xC3 U+221A in the code page.
  EXPECT_EQ(collect(1000), kDateText + u" Zo\u00EB[1]: \u00C4 caf\u221A");
}

// U+1F600 is the pair D83D DE00: each line, put in front of the ones before it, keeps its
// code units in order, and lines of other lengths keep their bounds.
TEST_F(SystemLogTest, LinesOfFourByteCharactersAndOfEveryLengthKeepTheirOrder) {
  append({plain("\xF0\x9F\x98\x80 first"), plain(""),
          plain("third \xF0\x9F\x98\x80\xF0\x9F\x98\x80"), plain("x")});
  EXPECT_EQ(collect(1000),
            joined({kDateText + u" s[1]: \U0001F600 first", kDateText + u" s[1]: ",
                    kDateText + u" s[1]: third \U0001F600\U0001F600", kDateText + u" s[1]: x"}));
  // The newest line has 28 code units, short of 30, so the one before it is taken too. That one
  // has 37, each emoji counting as two, and it ends the search.
  EXPECT_EQ(collect(30), joined({u"...", kDateText + u" s[1]: third \U0001F600\U0001F600",
                                 kDateText + u" s[1]: x"}));
}

TEST_F(SystemLogTest, ASecondBatchContinuesTheTotalOfTheFirst) {
  std::vector<vek::Message> messages;
  // Numbering from 1000 to 2199 keeps four digits throughout, so a line has 27 + 5 code units.
  for (int n = 0; n < 1200; ++n) messages.push_back(plain("m" + std::to_string(1000 + n)));
  append(messages);  // every line is 32 code units

  // The limit is reached by the 700th newest line, 200 lines into the second batch.
  std::uint64_t searches = vek::testing::matchCallCount();
  // The limit is 22400. A first batch of 500 lines adds up to 16000, so a total that began again
  // with each batch would never reach it, and the text would run back to m1000.
  Text text = collect(700 * 32);
  EXPECT_EQ(vek::testing::matchCallCount() - searches, 2U);
  ASSERT_TRUE(text.starts_with(u"...\n" + plainLine("m1500") + u"\n"));
  EXPECT_TRUE(text.ends_with(u"\n" + plainLine("m2199")));
  // 700 lines, the 699 LFs between them, and 4 for the marker with its own LF.
  EXPECT_EQ(text.size(), 700U * 32 + 699 + 4);

  // The counter runs on across searches, so a new baseline is needed before the second collection.
  searches = vek::testing::matchCallCount();
  text = collect(131072);
  EXPECT_EQ(vek::testing::matchCallCount() - searches, 4U) << "three batches and the empty end";
  EXPECT_TRUE(text.starts_with(plainLine("m1000") + u"\n"));
  EXPECT_EQ(text.size(), 1200U * 32 + 1199);
}

TEST_F(SystemLogTest, AnEmptyStoreGivesAnItemWithEmptyContentsAndNoDate) {
  // Finding no messages is not a failure: both items exist, with empty contents and no date.
  EXPECT_EQ(vekMessagesItem(system_.system(), 131072),
            expectedSystemLogItem(u"vek_messages_description", u"", std::nullopt));
  EXPECT_EQ(kernelMessagesItem(system_.system(), 32768),
            expectedSystemLogItem(u"kernel_log_description", u"", std::nullopt));
  EXPECT_TRUE(logLines().empty());
}

TEST_F(SystemLogTest, TheKernelItemHoldsOnlyTheKernelsMessages) {
  // User messages lie between and after the kernel's, the last one being the newest in the store.
  // The kernel item's date must come from its own newest line, 1797954398, while the item of all
  // messages takes kTime + 5.
  append(
      {message({{"Sender", "kernel"}, {"PID", "0"}, {"Message", "boot"}, {"Time", "1797954397"}}),
       plain("user"),
       message({{"Sender", "kernel"}, {"PID", "0"}, {"Message", "ok"}, {"Time", "1797954398"}}),
       plain("newest user", kTime + 5)});
  EXPECT_EQ(kernelMessagesItem(system_.system(), 32768),
            expectedSystemLogItem(
                u"kernel_log_description",
                u"22.12.2026, 15:46:37 kernel[0]: boot\n22.12.2026, 15:46:38 kernel[0]: ok",
                qz::Date{1797954398}));
  const std::optional<LogItem> all = vekMessagesItem(system_.system(), 131072);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(*all->find(u"lastModified"), qz::PropertyValue(qz::Date{kTime + 5}));
  EXPECT_EQ(std::count(all->find(u"contents")->text()->begin(),
                       all->find(u"contents")->text()->end(), u'\n'),
            3);

  // Replaces the messages, so that the store is not empty and yet holds nothing for the kernel
  // query to match.
  std::filesystem::remove_all(storeDirectory_ + "/messages");
  append({plain("no kernel here")});
  EXPECT_EQ(kernelMessagesItem(system_.system(), 32768),
            expectedSystemLogItem(u"kernel_log_description", u"", std::nullopt))
      << "a kernel query that matches nothing";
}

TEST_F(SystemLogTest, AStoreThatCannotBeOpenedLogsOneLinePerRunAndStillGivesAnItem) {
  append({plain("unreachable")});
  // Takes the place of the fixture's default store for the rest of the test, so the message just
  // appended is out of reach.
  vek::ScopedDefaultStore unavailable("");
  std::optional<qz::Date> date = qz::Date{5};
  EXPECT_EQ(collect(131072, &date), u"");
  EXPECT_EQ(date, std::nullopt);
  EXPECT_EQ(logLines(), std::vector<std::string>{"vek_open_path(NULL, 0) failed"});

  // Cleared so that the count below covers the two items alone, one line for each.
  logLines().clear();
  EXPECT_EQ(vekMessagesItem(system_.system(), 131072),
            expectedSystemLogItem(u"vek_messages_description", u"", std::nullopt));
  EXPECT_EQ(kernelMessagesItem(system_.system(), 32768),
            expectedSystemLogItem(u"kernel_log_description", u"", std::nullopt));
  EXPECT_EQ(logLines().size(), 2U);
}

}  // namespace
}  // namespace logs
