// The system log items narrowed by a time window, a level and a boot that matches nothing,
// with the facts they give beside their text: span, counts, and the level of each line; and
// dates written as ISO 8601. Over a native store in a temporary directory, made the default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collectors/system_log.h"
#include "platform/vek/default_store.h"
#include "platform/vek/store_writer.h"
#include "tests/support/icu_defaults.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

constexpr std::int64_t kStart = 1797954397;  // 2026-12-22 15:46:37 UTC

// Message n: one a second, level n % 8, "line n"; message 5 has two lines.
vek::Message numbered(int n) {
  return {{"Sender", n % 2 == 0 ? "kernel" : "cron"},
          {"PID", "1"},
          {"Message", n == 5 ? "line 5\nand more" : "line " + std::to_string(n)},
          {"Time", std::to_string(kStart + n)},
          {"Level", std::to_string(n % 8)}};
}

Text contentsOf(const std::optional<LogItem>& item) {
  const qz::PropertyValue* contents = item ? item->find(u"contents") : nullptr;
  return contents != nullptr && contents->text() != nullptr ? *contents->text() : Text();
}

std::string utf8(const Text& text) { return std::string(text.begin(), text.end()); }

class SystemLogNarrowingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<vek::Message> messages;
    for (int n = 0; n < 100; ++n) messages.push_back(numbered(n));
    const qz::Status appended = vek::appendMessages(storeDirectory_, messages);
    ASSERT_TRUE(appended) << appended.error();
  }

  qztest::TestSystem system_;
  qztest::ScopedIcuDefaults icu_{"de_DE", "UTC"};
  std::string storeDirectory_ = system_.root().makeDirectory("store");
  vek::ScopedDefaultStore defaultStore_{storeDirectory_};
};

TEST_F(SystemLogNarrowingTest, AWindowAndALevelNarrowBothItemsAndTheFactsSayWhatTheyHold) {
  StoreItemFacts facts;
  StoreItemOptions options;
  options.narrowing.since = kStart + 2;
  options.narrowing.until = kStart + 9;
  options.narrowing.priority = 5;
  options.facts = &facts;
  const std::optional<LogItem> all = vekMessagesItem(system_.system(), 131072, {}, options);
  // Levels 2..5 of 2..9, then 8 and 9 (levels 0 and 1); message 5 spans two lines.
  EXPECT_EQ(utf8(contentsOf(all)),
            "22.12.2026, 15:46:39 kernel[1]: line 2\n"
            "22.12.2026, 15:46:40 cron[1]: line 3\n"
            "22.12.2026, 15:46:41 kernel[1]: line 4\n"
            "22.12.2026, 15:46:42 cron[1]: line 5\nand more\n"
            "22.12.2026, 15:46:45 kernel[1]: line 8\n"
            "22.12.2026, 15:46:46 cron[1]: line 9");
  EXPECT_EQ(facts.kept, 6u);
  EXPECT_EQ(facts.more, 0u);
  EXPECT_TRUE(facts.moreCounted);
  EXPECT_EQ(facts.oldest, qz::Date{static_cast<double>(kStart + 2)});
  EXPECT_EQ(facts.newest, qz::Date{static_cast<double>(kStart + 9)});
  const std::vector<std::pair<int, std::uint64_t>> runs = {{2, 1}, {3, 1}, {4, 1},
                                                           {5, 2}, {0, 1}, {1, 1}};
  EXPECT_EQ(facts.levelRuns, runs);

  const std::optional<LogItem> kernel = kernelMessagesItem(system_.system(), 32768, {}, options);
  EXPECT_EQ(utf8(contentsOf(kernel)),
            "22.12.2026, 15:46:39 kernel[1]: line 2\n"
            "22.12.2026, 15:46:41 kernel[1]: line 4\n"
            "22.12.2026, 15:46:45 kernel[1]: line 8");
  EXPECT_EQ(facts.kept, 3u);
}

TEST_F(SystemLogNarrowingTest, ACutItemCountsTheMatchesItLeftOutAndMarksTheCutLine) {
  StoreItemFacts facts;
  StoreItemOptions options;
  options.narrowing.since = kStart + 50;
  options.facts = &facts;
  // Each line is 36 or 37 code units: three lines reach 100.
  const Text text =
      stringWithResultsOfVEKQuery(system_.system(), nullptr, 100, nullptr, {}, options);
  EXPECT_EQ(std::count(text.begin(), text.end(), u'\n'), 3);
  EXPECT_EQ(facts.kept, 3u);
  // The store itself was searched without the narrowing here: everything older counts.
  EXPECT_EQ(facts.more, 97u);
  EXPECT_EQ(facts.levelRuns.front(), (std::pair<int, std::uint64_t>{-1, 1}));
  EXPECT_EQ(facts.newest, qz::Date{static_cast<double>(kStart + 99)});
  EXPECT_EQ(facts.oldest, qz::Date{static_cast<double>(kStart + 97)});
  const std::optional<LogItem> item = vekMessagesItem(system_.system(), 100, {}, options);
  EXPECT_EQ(facts.more, 47u) << "the narrowed selection holds 50 messages, 3 of them kept";
}

TEST_F(SystemLogNarrowingTest, ABootOnANativeStoreMatchesNothing) {
  StoreItemOptions options;
  options.narrowing.bootId = "0123456789abcdef0123456789abcdef";
  EXPECT_EQ(contentsOf(vekMessagesItem(system_.system(), 131072, {}, options)), Text());
  EXPECT_EQ(contentsOf(kernelMessagesItem(system_.system(), 32768, {}, options)), Text());
}

TEST_F(SystemLogNarrowingTest, IsoDatesCarryTheOffsetOfTheZoneOrZForUtc) {
  StoreItemOptions options;
  options.narrowing.since = kStart + 99;
  options.isoDates = true;
  {
    qztest::ScopedIcuDefaults zone{"de_DE", "Asia/Kolkata"};
    EXPECT_EQ(utf8(contentsOf(vekMessagesItem(system_.system(), 131072, {}, options))),
              "2026-12-22T21:18:16+05:30 cron[1]: line 99");
  }
  options.utc = true;
  EXPECT_EQ(utf8(contentsOf(vekMessagesItem(system_.system(), 131072, {}, options))),
            "2026-12-22T15:48:16Z cron[1]: line 99");
}

}  // namespace
}  // namespace logs
