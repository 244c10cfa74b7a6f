// The LogItem rule: keys in the order of each kind, building stopping at the first missing
// value.
#include "logitem/log_item.h"

#include <gtest/gtest.h>

#include <vector>

namespace logs {
namespace {

// Items are built from one full set of values, or from a copy with one value cleared, and their
// key lists are compared. Since building ends at the first gap, the position of a key in its
// kind's order decides what else is lost with it.
std::vector<Text> keysOf(const LogItem& item) { return item.keys(); }

LogItemValues allValues() {
  return LogItemValues{u"mail_log_description",
                       u"/var/log/mail.log",
                       u"/var/log/mail.log",
                       u"12 bytes",
                       qz::Number(std::uint64_t{12}),
                       qz::Date{1000},
                       u"hello"};
}

TEST(LogItemTest, EachKindSuppliesItsKeysInItsOrder) {
  // Seven values give eight keys here, because the first value serves both _name and description.
  EXPECT_EQ(keysOf(buildLogItem(LogItemKind::kFile, allValues())),
            (std::vector<Text>{u"_name", u"source", u"description", u"path", u"size", u"byteSize",
                               u"lastModified", u"contents"}));
  EXPECT_EQ(keysOf(buildLogItem(LogItemKind::kCommand, allValues())),
            (std::vector<Text>{u"_name", u"source", u"description", u"size", u"byteSize",
                               u"lastModified", u"contents"}));
  // These two kinds put contents before lastModified, the reverse of the file and command kinds;
  // the missing-date test below depends on that.
  for (LogItemKind kind : {LogItemKind::kSystemLog, LogItemKind::kDiagnostic}) {
    EXPECT_EQ(keysOf(buildLogItem(kind, allValues())),
              (std::vector<Text>{u"_name", u"source", u"description", u"path", u"size", u"byteSize",
                                 u"contents", u"lastModified"}));
  }
}

TEST(LogItemTest, DescriptionRepeatsTheNameKeyAndValuesKeepTheirTypes) {
  const LogItem item = buildLogItem(LogItemKind::kFile, allValues());
  EXPECT_EQ(*item.find(u"description"), qz::PropertyValue(u"mail_log_description"));
  EXPECT_EQ(*item.find(u"byteSize"), qz::PropertyValue(qz::Number(std::uint64_t{12})));
  EXPECT_EQ(*item.find(u"lastModified"), qz::PropertyValue(qz::Date{1000}));
}

TEST(LogItemTest, BuildingStopsAtTheFirstMissingValueEvenWhenLaterValuesExist) {
  LogItemValues values = allValues();
  values.size.reset();
  EXPECT_EQ(keysOf(buildLogItem(LogItemKind::kFile, values)),
            (std::vector<Text>{u"_name", u"source", u"description", u"path"}));
  // A command has no path key, so the same gap leaves it three keys where the file keeps four.
  EXPECT_EQ(keysOf(buildLogItem(LogItemKind::kCommand, values)),
            (std::vector<Text>{u"_name", u"source", u"description"}));
}

TEST(LogItemTest, AMissingDateCostsStoreItemsOnlyTheDate) {
  LogItemValues values = allValues();
  values.lastModified.reset();
  // The date is the last of eight keys for this kind, so seven remain and contents is among them.
  EXPECT_EQ(buildLogItem(LogItemKind::kSystemLog, values).size(), 7U);
  EXPECT_TRUE(buildLogItem(LogItemKind::kDiagnostic, values).contains(u"contents"));
  // For a file the date comes before contents, so contents is lost too, although its value is
  // present.
  EXPECT_EQ(
      keysOf(buildLogItem(LogItemKind::kFile, values)),
      (std::vector<Text>{u"_name", u"source", u"description", u"path", u"size", u"byteSize"}));
}

}  // namespace
}  // namespace logs
