// The reporter's settings: which entries are walked (only, skip), what the store items read
// (a window, a level, a boot), the catalogue's name keys before an update, and the facts of
// each item after it. Over a file tree and a native store of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vek/default_store.h"
#include "platform/vek/store_writer.h"
#include "reporter/qz_logs_reporter.h"
#include "tests/support/icu_defaults.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using qz::Dictionary;
using qz::List;
using qz::PropertyValue;

// Drives one reporter over a log store of twenty messages and a two-line mail log, then compares
// the item texts and facts with values worked out by hand. Each test hands a settings dictionary
// to configure() and reads the outcome either as the items that updateDictionary() adds to a host
// object or as the reporter's facts. Facts are kept by item name key and stay in the reporter
// after the host object is gone. The expected times depend on this start second together with the
// fixture's German locale and UTC zone.
constexpr std::int64_t kStart = 1797954397;  // 2026-12-22 15:46:37 UTC

List names(std::initializer_list<const char16_t*> keys) {
  List list;
  for (const char16_t* key : keys) list.emplace_back(Text(key));
  return list;
}

class ReporterSettingsTest : public ::testing::Test {
 protected:
  // Message n comes n seconds after kStart with level n % 8, kernel for even n and cron for odd.
  // The window and priority test depends on this pattern: message 10 is a kernel line of level 2,
  // at 15:46:47.
  void SetUp() override {
    std::vector<vek::Message> messages;
    for (int n = 0; n < 20; ++n) {
      messages.push_back({{"Sender", n % 2 == 0 ? "kernel" : "cron"},
                          {"Message", "line " + std::to_string(n)},
                          {"Time", std::to_string(kStart + n)},
                          {"Level", std::to_string(n % 8)}});
    }
    ASSERT_TRUE(vek::appendMessages(store_, messages));
    test_.root().writeFile("/var/log/mail.log", "one\ntwo\n");
  }

  // The items of one update with `settings`, by name key, and the reporter for its facts.
  std::vector<std::pair<Text, Dictionary>> update(Dictionary settings) {
    // Configuring has to come before the update, as the settings decide what the update walks and
    // reads.
    reporter_.configure(PropertyValue(std::move(settings)));
    PropertyValue host{Dictionary{}};
    host.dictionary()->set(u"_items", List{});
    Dictionary* report = reporter_.updateDictionary(host);
    std::vector<std::pair<Text, Dictionary>> items;
    for (const PropertyValue& item : *report->find(u"_items")->list()) {
      // Items are copied out because the host object that holds them ends with this function.
      items.emplace_back(*item.dictionary()->find(u"_name")->text(), *item.dictionary());
    }
    return items;
  }
  // Works only after an update that walked `key`; the reference points into the facts held by
  // reporter_.
  const Dictionary& itemFacts(const Text& key) {
    return *reporter_.reportFacts()
                ->dictionary()
                ->find(u"items")
                ->dictionary()
                ->find(key)
                ->dictionary();
  }

  // The order of these members matters: store_ needs the root of test_, defaultStore_ needs
  // store_, and reporter_ needs the system of test_. They are built from top to bottom and torn
  // down in reverse.
  qztest::TestSystem test_;
  qztest::ScopedIcuDefaults icu_{"de_DE", "UTC"};
  std::string store_ = test_.root().pathOf("store");
  vek::ScopedDefaultStore defaultStore_{store_};
  QZLogsReporter reporter_{test_.system()};
};

TEST_F(ReporterSettingsTest, OnlyAndSkipChooseTheEntriesWalkedByNameKey) {
  Dictionary only;
  only.set(u"only", names({u"mail_log_description", u"kernel_log_description"}));
  std::vector<Text> walked;
  for (const auto& [name, item] : update(only)) walked.push_back(name);
  EXPECT_EQ(walked, (std::vector<Text>{u"mail_log_description", u"kernel_log_description"}));

  Dictionary skip;
  skip.set(u"skip", names({u"mail_log_description", u"vek_messages_description"}));
  walked.clear();
  for (const auto& [name, item] : update(skip)) walked.push_back(name);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), u"mail_log_description"), 0);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), u"vek_messages_description"), 0);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), u"kernel_log_description"), 1);
}

TEST_F(ReporterSettingsTest, TheCatalogueNamesAreKnownAfterConfigureBeforeAnUpdate) {
  reporter_.configure(PropertyValue(Dictionary{}));
  // Facts can be read here with no update run, since configure() alone makes the name keys known.
  const PropertyValue* facts = reporter_.reportFacts();
  ASSERT_NE(facts, nullptr);
  const List& itemNames = *facts->dictionary()->find(u"itemNames")->list();
  EXPECT_EQ(itemNames.front(), PropertyValue(Text(u"vek_messages_description")));
  // Panic reports share one name key: it stands once.
  EXPECT_EQ(
      std::count(itemNames.begin(), itemNames.end(), PropertyValue(Text(u"panic_log_description"))),
      1);
  // A fixed count, so a catalogue entry with a new name key has to change it.
  EXPECT_EQ(itemNames.size(), 22u) << "one name key per catalogue entry";
}

TEST_F(ReporterSettingsTest, NarrowingSettingsReachTheStoreItemsAndTheFactsTellWhatEachHolds) {
  Dictionary settings;
  settings.set(u"since", qz::Date{static_cast<double>(kStart + 10)});
  // The half second shows that the end need not fall on a message: 17 is still inside and 18 is
  // out. Messages 18 and 19 have levels 2 and 3, so the window alone keeps them away, as it does 8
  // and 9 with levels 0 and 1.
  settings.set(u"until", qz::Date{static_cast<double>(kStart + 17.5)});
  // Levels up to and including 3 pass. Messages 10 to 17 have levels 2, 3, 4, 5, 6, 7, 0, 1, which
  // leaves 10, 11, 16 and 17.
  settings.set(u"priority", qz::Number(std::int32_t{3}));
  settings.set(u"only", names({u"vek_messages_description", u"mail_log_description"}));
  const auto items = update(settings);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(*items[0].second.find(u"contents")->text(),
            u"22.12.2026, 15:46:47 kernel[]: line 10\n"
            u"22.12.2026, 15:46:48 cron[]: line 11\n"
            u"22.12.2026, 15:46:53 kernel[]: line 16\n"
            u"22.12.2026, 15:46:54 cron[]: line 17");
  const Dictionary& store = itemFacts(u"vek_messages_description");
  EXPECT_EQ(*store.find(u"messagesKept"), PropertyValue(qz::Number(std::uint64_t{4})));
  EXPECT_EQ(*store.find(u"messagesMore"), PropertyValue(qz::Number(std::uint64_t{0})));
  EXPECT_EQ(*store.find(u"oldestMessage"),
            PropertyValue(qz::Date{static_cast<double>(kStart + 10)}));
  // The newest kept message gives this time, not the end of the window at 17.5.
  EXPECT_EQ(*store.find(u"newestMessage"),
            PropertyValue(qz::Date{static_cast<double>(kStart + 17)}));
  const List runs = *store.find(u"levelRuns")->list();
  // Two numbers for each run, the level first. The kept levels 2, 3, 0, 1 differ from line to
  // line, so four messages make four runs and eight numbers.
  ASSERT_EQ(runs.size(), 8u);
  EXPECT_EQ(runs[0], PropertyValue(qz::Number(std::int32_t{2})));
  EXPECT_EQ(runs[2], PropertyValue(qz::Number(std::int32_t{3})));
  const Dictionary& mail = itemFacts(u"mail_log_description");
  // The window and the priority don't narrow a plain file: "one\ntwo\n" is 8 bytes, all of them
  // shown.
  EXPECT_EQ(*mail.find(u"bytesShown"), PropertyValue(qz::Number(std::uint64_t{8})));
  EXPECT_EQ(*mail.find(u"bytesTotal"), PropertyValue(qz::Number(std::uint64_t{8})));
}

TEST_F(ReporterSettingsTest, ABootTheStoreCannotNameLeavesTheStoreItemsEmpty) {
  Dictionary settings;
  settings.set(u"boot", Text(u"-1"));
  settings.set(u"only", names({u"vek_messages_description"}));
  const auto items = update(settings);
  // The item keeps its place in the list; it is the contents that come out empty.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(*items[0].second.find(u"contents")->text(), Text());
}

TEST_F(ReporterSettingsTest, WithoutSettingsTheItemsAreAsWithoutConfigure) {
  const auto configured = update(Dictionary{});
  QZLogsReporter plain(test_.system());
  PropertyValue host{Dictionary{}};
  host.dictionary()->set(u"_items", List{});
  Dictionary* report = plain.updateDictionary(host);
  ASSERT_EQ(report->find(u"_items")->list()->size(), configured.size());
  for (std::size_t i = 0; i < configured.size(); ++i) {
    // Compares whole dictionaries, so a difference in any key of an item fails, not just in its
    // name or contents.
    EXPECT_EQ(*report->find(u"_items")->list()->at(i).dictionary(), configured[i].second);
  }
}

}  // namespace
}  // namespace logs
