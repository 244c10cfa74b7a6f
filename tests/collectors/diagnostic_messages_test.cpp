// The diagnostic message collector against real stores written into a temporary directory:
// block order and contents, value conversions, the 65536 code unit bound, the item, the
// fallback to the default store and every failure of a run.
#include "collectors/diagnostic_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/text/utf8.h"
#include "platform/mobrey/mobrey_support.h"
#include "platform/mobrey/mobrey_testing.h"
#include "platform/qzsupport/volume_size_string.h"
#include "platform/vek/default_store.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek_handle.h"
#include "platform/vek/vek_testing.h"
#include "tests/support/system_log_items.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using mobrey::testing::ScopedDiagnosticMessagesDirectory;
using mobrey::testing::ScopedDiagnosticMessagesQuery;
using vek::Message;

// 1797954397 s is 2026-12-22 15:46:37 UTC.
constexpr const char* kNow = "1797954397";
constexpr const char16_t* kNowText = u"2026-12-22 15:46:37 +0000";

Text textOf(const std::string& utf8) { return platform::decodeUtf8Strict(utf8).value(); }

// The block of a message whose map holds the single text entry key: value.
Text oneLineBlock(const std::string& key, const std::string& value) {
  return textOf(key) + u": " + textOf(value) + u"\n\n";
}

// Puts a default-store opener in place for the test and counts how often it is asked.
class CountingDefaultStore {
 public:
  CountingDefaultStore()
      : previous_(vek::exchangeDefaultStoreOpener([this]() -> vek_object* {
          ++opens;
          return nullptr;
        })) {}
  ~CountingDefaultStore() { vek::exchangeDefaultStoreOpener(previous_); }
  int opens = 0;

 private:
  vek::DefaultStoreOpener previous_;
};

// A query list holding the single term key == value.
vek_object* queryListWhere(const char* key, const char* value) {
  vek::Handle list(vek_new(VEK_KIND_QUERY_LIST));
  vek::Handle query(vek_new(VEK_KIND_QUERY));
  if (!list || !query) return nullptr;
  vek_set_query(query.get(), key, value, VEK_OP_EQUAL);
  vek_append(list.get(), query.get());
  return list.release();
}

class DiagnosticMessagesTest : public ::testing::Test {
 protected:
  // Messages are written oldest first: the response, newest first, gives them back reversed.
  void write(const std::vector<Message>& messages) { writeTo(storeDirectory_, messages); }

  static void writeTo(const std::string& directory, const std::vector<Message>& messages) {
    const qz::Status appended = vek::appendMessages(directory, messages);
    ASSERT_TRUE(appended) << appended.error();
  }

  // The rendered text of a run with the library's query, or nothing when no response came.
  std::optional<Text> render(std::optional<qz::Date>* lastModified) {
    const vek::Handle query(_MBCreateDiagnosticMessagesQuery());
    if (!query) return std::nullopt;
    const vek::Handle response(copyResponseForDiagnosticMessagesQuery(query.get()));
    if (!response) return std::nullopt;
    return stringForDiagnosticMessagesResponse(response.get(), lastModified);
  }

  // Runs the collector, checking on every path that each object it made was given back.
  std::optional<LogItem> item() {
    const std::int64_t live = vek::testing::liveObjectCount();
    std::optional<LogItem> result = diagnosticMessagesItem(system_.system());
    EXPECT_EQ(vek::testing::liveObjectCount(), live) << "log-store objects left unreleased";
    return result;
  }

  // The number of searches one run of the collector makes.
  std::uint64_t searchesOfOneRun() {
    const std::uint64_t before = vek::testing::matchCallCount();
    item();
    return vek::testing::matchCallCount() - before;
  }

  qztest::TestSystem system_;
  const std::string storeDirectory_ = system_.root().pathOf("DiagnosticMessages");
  ScopedDiagnosticMessagesDirectory directory_{textOf(storeDirectory_)};
  // A default store of the test's own, so that no run can reach the machine's.
  const std::string defaultStoreDirectory_ = system_.root().pathOf("vek");
  vek::ScopedDefaultStore defaultStore_{defaultStoreDirectory_};
};

TEST_F(DiagnosticMessagesTest, BlocksStandOldestFirstAndTheNewestTimeDatesTheItem) {
  write({{{"Message", "c"}, {"Time", "100"}},
         {{"Message", "b"}, {"Time", "200"}},
         {{"Message", "a"}, {"Time", "300"}}});
  const Text contents =
      u"Message: c\nTime: 1970-01-01 00:01:40 +0000\n\n"
      u"Message: b\nTime: 1970-01-01 00:03:20 +0000\n\n"
      u"Message: a\nTime: 1970-01-01 00:05:00 +0000\n\n";
  const std::optional<LogItem> result = item();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, qztest::expectedDiagnosticItem(contents, qz::Date{300}));
  EXPECT_EQ(result->keys().size(), 8U);
  EXPECT_EQ(*result->find(u"byteSize"), qz::PropertyValue(qz::Number(std::int32_t{132})));
  EXPECT_EQ(searchesOfOneRun(), 1U);
}

TEST_F(DiagnosticMessagesTest, WithoutTimeOnTheNewestTheNextNewerTimeDatesTheItem) {
  write({{{"Message", "c"}, {"Time", "100"}},
         {{"Message", "b"}, {"Time", "200"}},
         {{"Message", "a"}}});
  const std::optional<LogItem> result = item();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result->find(u"lastModified"), qz::PropertyValue(qz::Date{200}));
}

TEST_F(DiagnosticMessagesTest, KeysAreSortedAndTimeIsADateAndPidANumber) {
  write({{{"Time", kNow},
          {"Sender", "kernel"},
          {"PID", "42"},
          {"Message", "ok"},
          {"lower", "l"},
          {"Zebra", "z"},
          {"_under", "u"}}});
  std::optional<qz::Date> lastModified;
  EXPECT_EQ(render(&lastModified), Text(u"Message: ok\nPID: 42\nSender: kernel\nTime: ") +
                                       kNowText + u"\nZebra: z\n_under: u\nlower: l\n\n");
  EXPECT_EQ(lastModified, qz::Date{1797954397});
}

TEST_F(DiagnosticMessagesTest, SkippedKeysAreLeftOutButTheirNearNamesAreNot) {
  write({{{"Host", "h"},
          {"Level", "5"},
          {"TimeNanoSec", "1"},
          {"UID", "0"},
          {"GID", "0"},
          {"Facility", "f"},
          {"VEKMessageID", "9"},
          {"host", "lower-case"},
          {"UIDs", "longer"},
          {"Message", "kept"}}});
  EXPECT_EQ(render(nullptr), Text(u"Message: kept\nUIDs: longer\nhost: lower-case\n\n"));
}

TEST_F(DiagnosticMessagesTest, SkippedKeyOnlyAndKeylessMessagesGiveOneLineEndEach) {
  write({{{"Host", "h"}, {"UID", "501"}, {"TimeNanoSec", "17"}}, {}});
  const std::optional<LogItem> result = item();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, qztest::expectedDiagnosticItem(u"\n\n", std::nullopt));
  EXPECT_EQ(result->keys().size(), 7U);
}

TEST_F(DiagnosticMessagesTest, TimeAndPidTakeTheirLeadingInteger) {
  struct Case {
    const char* name;
    std::string key;
    std::string value;
    Text line;
  };
  const Case cases[] = {
      {"a fractional time keeps its whole seconds", "Time", "1797954397.75",
       Text(u"Time: ") + kNowText},
      {"a time that is no number is the epoch", "Time", "soon", u"Time: 1970-01-01 00:00:00 +0000"},
      {"white space and a sign before a time", "Time", " \t-1", u"Time: 1969-12-31 23:59:59 +0000"},
      // Found by fuzzing: the earliest second split into day and time of day overflowed.
      {"a time below the signed 64-bit range is its earliest second", "Time",
       "-22222222222222222222222222\xff\xff=4=-", u"Time: -292277022657-01-27 08:29:52 +0000"},
      {"a time above the signed 64-bit range is its latest second", "Time", "99999999999999999999",
       u"Time: 292277026596-12-04 15:30:07 +0000"},
      {"a pid keeps its low 32 bits", "PID", "4294967303", u"PID: 7"},
      {"a negative pid", "PID", "-5", u"PID: -5"},
      {"a pid of 2^31 is negative as 32 bits", "PID", "2147483648", u"PID: -2147483648"},
      {"a pid that is no number is 0", "PID", "none", u"PID: 0"},
      {"a pid with trailing text", "PID", "12abc", u"PID: 12"},
      {"a pid beyond 64 bits saturates, whose low 32 bits are all ones", "PID",
       "99999999999999999999", u"PID: -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::TempDir directory;
    ScopedDiagnosticMessagesDirectory here(textOf(directory.path()));
    writeTo(directory.path(), {{{c.key, c.value}}});
    EXPECT_EQ(render(nullptr), c.line + u"\n\n");
  }
}

TEST_F(DiagnosticMessagesTest, AnEpochTimeFromTextThatIsNoNumberStillDatesTheItem) {
  write({{{"Message", "m"}, {"Time", "later"}}});
  const std::optional<LogItem> result = item();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result->find(u"lastModified"), qz::PropertyValue(qz::Date{0}));
}

TEST_F(DiagnosticMessagesTest, KeysAndValuesThatAreNotUtf8AreDecodedWithTheCodePage) {
  // "caf" U+00E9 is valid UTF-8; the stray 0x8E that follows makes the whole value code page:
  // 0xC3 is U+221A, 0xA9 is U+00A9, 0x8E is U+00E9.
  write({{{"Message", "caf\xC3\xA9 \x8E"}, {"K\x8E", "caf\xC3\xA9"}}});
  EXPECT_EQ(render(nullptr), Text(u"K\u00E9: caf\u00E9\nMessage: caf\u221A\u00A9 \u00E9\n\n"));
}

TEST_F(DiagnosticMessagesTest, TwoKeysThatDecodeToTheSameTextKeepTheLaterValue) {
  // The UTF-8 key U+00E9 and the code page key 0x8E are both the text U+00E9.
  write({{{"\xC3\xA9", "first"}, {"\x8E", "second"}}});
  EXPECT_EQ(render(nullptr), Text(u"\u00E9: second\n\n"));
}

TEST_F(DiagnosticMessagesTest, AKeyGivenMoreThanOnceTakesItsFirstValue) {
  // Many keys, written from the last in sort order to the first, then the first again.
  Message many;
  Text manyText;
  for (int n = 2999; n >= 0; --n) many.emplace_back("k" + std::to_string(10000 + n), "v");
  many.emplace_back("k10000", "later");
  for (int n = 0; n < 3000; ++n) manyText += u"k" + textOf(std::to_string(10000 + n)) + u": v\n";
  struct Case {
    const char* name;
    Message message;
    Text expected;
    std::optional<qz::Date> lastModified;
  };
  const Case cases[] = {
      {"a key again after another", {{"A", "1"}, {"B", "2"}, {"A", "3"}}, u"A: 1\nB: 2\n\n", {}},
      {"Time again: the first dates the item",
       {{"Time", "100"}, {"Time", "200"}},
       u"Time: 1970-01-01 00:01:40 +0000\n\n",
       qz::Date{100}},
      // The UTF-8 key U+00E9 comes last of the two that decode alike, with its first value.
      {"keys that decode alike, one of them again",
       {{"\xC3\xA9", "first"}, {"\x8E", "second"}, {"\xC3\xA9", "third"}},
       u"\u00E9: first\n\n",
       {}},
      {"thousands of keys", many, manyText + u"\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(storeDirectory_);
    write({c.message});
    std::optional<qz::Date> lastModified;
    EXPECT_EQ(render(&lastModified), c.expected);
    EXPECT_EQ(lastModified, c.lastModified);
  }
}

TEST_F(DiagnosticMessagesTest, TheQueryOfTheLibraryIsTheOneSearched) {
  write({{{"Sender", "kernel"}, {"Message", "from the kernel"}},
         {{"Sender", "daemon"}, {"Message", "from a daemon"}}});
  ScopedDiagnosticMessagesQuery kernelOnly([] { return queryListWhere("Sender", "kernel"); });
  EXPECT_EQ(render(nullptr), Text(u"Message: from the kernel\nSender: kernel\n\n"));
}

// Messages of one key "M" whose blocks are `blockLength` code units: "M: ", the value, two
// line ends.
Message messageOfBlockLength(std::size_t blockLength, char fill) {
  return {{"M", std::string(blockLength - 5, fill)}};
}

TEST_F(DiagnosticMessagesTest, ATextOfExactlyTheLimitIsNotCut) {
  write({messageOfBlockLength(16384, 'a'), messageOfBlockLength(16384, 'b'),
         messageOfBlockLength(16384, 'c'), messageOfBlockLength(16384, 'd')});
  const std::optional<Text> text = render(nullptr);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 65536U);
  EXPECT_EQ(text->substr(0, 4), u"M: a");
  EXPECT_EQ(text->substr(65536 - 16384, 4), u"M: d");
}

TEST_F(DiagnosticMessagesTest, TheBlockAfterExactlyTheLimitIsTakenAndBringsTheMarker) {
  // The response holds five messages; the last one it gives is the oldest, "o".
  write({{{"M", "o"}},
         messageOfBlockLength(16384, 'a'),
         messageOfBlockLength(16384, 'b'),
         messageOfBlockLength(16384, 'c'),
         messageOfBlockLength(16384, 'd')});
  const std::optional<Text> text = render(nullptr);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 4U + 65536U + 6U);
  EXPECT_EQ(text->substr(0, 10), u"...\nM: o\n\n");
}

TEST_F(DiagnosticMessagesTest, TheBlockThatCrossesTheLimitStaysWholeBehindTheMarker) {
  // Newest first the response gives d, c, b, then a, which passes 65536 by one; "old" with
  // its time is never taken.
  write({{{"M", "old"}, {"Time", "5"}},
         messageOfBlockLength(16385, 'a'),
         messageOfBlockLength(16384, 'b'),
         messageOfBlockLength(16384, 'c'),
         messageOfBlockLength(16384, 'd')});
  const std::optional<LogItem> result = item();
  ASSERT_TRUE(result.has_value());
  const Text& contents = *result->find(u"contents")->text();
  EXPECT_EQ(contents.size(), 4U + 65537U);
  EXPECT_EQ(contents.substr(0, 4), u"...\n");
  EXPECT_EQ(contents.substr(4, 16385), oneLineBlock("M", std::string(16380, 'a')));
  EXPECT_EQ(contents.find(u"old"), Text::npos);
  EXPECT_FALSE(result->contains(u"lastModified"));
  EXPECT_EQ(*result->find(u"byteSize"), qz::PropertyValue(qz::Number(std::int32_t{65541})));
}

TEST_F(DiagnosticMessagesTest, TheLastMessageOfTheResponseCanBringTheMarker) {
  write({messageOfBlockLength(40000, 'a'), messageOfBlockLength(40000, 'b')});
  const std::optional<Text> text = render(nullptr);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, u"...\n" + oneLineBlock("M", std::string(39995, 'a')) +
                       oneLineBlock("M", std::string(39995, 'b')));
}

TEST_F(DiagnosticMessagesTest, AtMost250OfTheNewestMessagesAreTakenWithoutAMarker) {
  std::vector<Message> messages;
  for (int i = 0; i < 260; ++i) messages.push_back({{"Message", "m" + std::to_string(i)}});
  write(messages);
  Text expected;
  for (int i = 10; i < 260; ++i) expected += oneLineBlock("Message", "m" + std::to_string(i));
  EXPECT_EQ(render(nullptr), expected);
}

TEST_F(DiagnosticMessagesTest, ADateAlreadyInTheSlotStaysAndTheTextIsTheSameWithoutASlot) {
  write({{{"Message", "m"}, {"Time", kNow}}});
  std::optional<qz::Date> slot = qz::Date{42};
  const std::optional<Text> withSlot = render(&slot);
  EXPECT_EQ(slot, qz::Date{42});
  ASSERT_TRUE(withSlot.has_value());
  EXPECT_EQ(render(nullptr), withSlot);
  EXPECT_EQ(*withSlot, Text(u"Message: m\nTime: ") + kNowText + u"\n\n");
}

TEST_F(DiagnosticMessagesTest, WithoutADirect8BitPathTheDefaultStoreIsSearched) {
  // A store sits at the directory's own UTF-8 path too: it is not the one searched.
  const std::string accented = system_.root().pathOf("Diagnostic\xC3\xA9");
  writeTo(accented, {{{"Message", "from the accented directory"}}});
  writeTo(defaultStoreDirectory_, {{{"Message", "from the default store"}, {"Time", "7"}}});
  ScopedDiagnosticMessagesDirectory notAscii(textOf(accented));
  ASSERT_EQ(kMBDiagnosticMessagesDirectory.directRomanCodePageBytes(), nullptr);
  const std::optional<LogItem> result = item();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, qztest::expectedDiagnosticItem(u"Message: from the default store\nTime: "
                                                    u"1970-01-01 00:00:07 +0000\n\n",
                                                    qz::Date{7}));
}

TEST_F(DiagnosticMessagesTest, NoQueryMeansNoItemAndNoStoreOpened) {
  ScopedDiagnosticMessagesDirectory notAscii(u"/nowhere/Diagnostic\u00E9");
  CountingDefaultStore counting;
  {
    ScopedDiagnosticMessagesQuery none([]() -> vek_object* { return nullptr; });
    EXPECT_FALSE(item().has_value());
    EXPECT_EQ(counting.opens, 0);
    EXPECT_EQ(searchesOfOneRun(), 0U);
  }
  // With a query the same run does open a store, the default one, which fails here.
  EXPECT_FALSE(item().has_value());
  EXPECT_EQ(counting.opens, 1);
}

TEST_F(DiagnosticMessagesTest, AStoreThatCannotBeOpenedGivesNoItem) {
  {
    SCOPED_TRACE("a directory without a store");
    ScopedDiagnosticMessagesDirectory missing(textOf(system_.root().pathOf("missing")));
    EXPECT_FALSE(item().has_value());
    EXPECT_EQ(searchesOfOneRun(), 0U);
  }
  {
    SCOPED_TRACE("a default store that cannot be opened");
    vek::ScopedDefaultStore unopenable("");
    ScopedDiagnosticMessagesDirectory notAscii(u"/nowhere/Diagnostic\u00E9");
    EXPECT_FALSE(item().has_value());
  }
}

TEST_F(DiagnosticMessagesTest, AMatchThatGivesNothingGivesNoItem) {
  write({{{"Sender", "daemon"}, {"Message", "m"}}});
  ScopedDiagnosticMessagesQuery nobody([] { return queryListWhere("Sender", "nobody"); });
  EXPECT_FALSE(item().has_value());
  EXPECT_EQ(searchesOfOneRun(), 1U);
}

TEST_F(DiagnosticMessagesTest, AnEmptyStoreIsSearchedAndGivesNoItem) {
  write({});
  ASSERT_TRUE(vek::Handle(vek_open_path(storeDirectory_.c_str(), 0)));
  EXPECT_FALSE(item().has_value());
  EXPECT_EQ(searchesOfOneRun(), 1U);
}

TEST(DiagnosticMessagesItemTest, AnEmptyTextGivesSevenKeysWithoutADate) {
  const LogItem item = diagnosticMessagesItemFor(u"", std::nullopt);
  EXPECT_EQ(item.keys(), (std::vector<Text>{u"_name", u"source", u"description", u"path", u"size",
                                            u"byteSize", u"contents"}));
  EXPECT_EQ(*item.find(u"size"), qz::PropertyValue(u"0 bytes"));
  EXPECT_EQ(*item.find(u"byteSize"), qz::PropertyValue(qz::Number(std::int32_t{0})));
  EXPECT_EQ(*item.find(u"contents"), qz::PropertyValue(u""));
  EXPECT_EQ(stringForDiagnosticMessagesResponse(nullptr, nullptr), u"");
}

TEST(DiagnosticMessagesItemTest, TheLengthIsCountedInItsLow32BitsAsASignedNumber) {
  EXPECT_EQ(diagnosticLengthNumber(65541), qz::Number(std::int32_t{65541}));
  EXPECT_EQ(diagnosticLengthNumber(std::size_t{1} << 32 | 5), qz::Number(std::int32_t{5}));
  // A length of 2^31 is negative as 32 bits: the size formatter gives no text for it, and
  // the item then ends after "path".
  const qz::Number negative = diagnosticLengthNumber(std::size_t{1} << 31);
  EXPECT_EQ(negative, qz::Number(std::numeric_limits<std::int32_t>::min()));
  EXPECT_FALSE(qz::volumeSizeString(negative).has_value());
}

}  // namespace
}  // namespace logs
