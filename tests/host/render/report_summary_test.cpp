// The summary rows: one per item, in report order, read from each item's own keys.
#include "host/render/report_summary.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/dictionary_of.h"

namespace qz {
namespace {

using qztest::dictionaryOf;

// A file item cut to its tail, a store item and a command item, as the collectors make them.
List collectedItems() {
  // The first item has 5120 bytes on record but a far shorter text behind the marker, so it alone
  // counts as cut. In the other two byteSize equals the length of the text, 31 and 8.
  return {
      dictionaryOf({{u"_name", u"mail_log_description"},
                    {u"source", u"/var/log/mail.log"},
                    {u"description", u"mail_log_description"},
                    {u"path", u"/var/log/mail.log"},
                    {u"size", u"5.1 KB"},
                    {u"byteSize", Number(std::uint64_t{5120})},
                    {u"lastModified", Date{1797954397}},
                    {u"contents", u"...\nsmtpd: delivered"}}),
      dictionaryOf({{u"_name", u"vek_messages_description"},
                    {u"source", u"/var/log/vek"},
                    {u"size", u"31 bytes"},
                    {u"byteSize", Number(std::uint64_t{31})},
                    {u"contents", u"Dec 22 15:46:37 backup: started"}}),
      dictionaryOf({{u"_name", u"ioreg_output_description"},
                    {u"source", u"/usr/sbin/ioreg -lxw0"},
                    {u"size", u"8 bytes"},
                    {u"byteSize", Number(std::uint64_t{8})},
                    {u"contents", u"+-o Root"}}),
  };
}

TEST(ReportSummaryTest, OneRowPerItemInReportOrder) {
  Dictionary report;
  report.set(u"_items", collectedItems());
  // The size column repeats the item's own size text instead of working it out from byteSize. An
  // item without lastModified has no date in its row.
  EXPECT_EQ(reportSummary(report),
            (std::vector<SummaryRow>{
                {u"Mail Log", u"/var/log/mail.log", u"5.1 KB", Date{1797954397}, true},
                {u"System Log", u"/var/log/vek", u"31 bytes", std::nullopt, false},
                {u"Device Registry", u"/usr/sbin/ioreg -lxw0", u"8 bytes", std::nullopt, false},
            }));
}

TEST(ReportSummaryTest, RowsShowWhatEachItemHas) {
  Dictionary report;
  // The first item has no _name, so its title comes from the description. Its source is a number
  // and is shown as empty, and its dots do not count as a cut, as nothing marks it as a file or
  // store item. The empty dictionary and the plain text each still get a row, which keeps rows in
  // step with items.
  report.set(u"_items",
             List{dictionaryOf({{u"description", u"panic_log_description"},
                                {u"source", Number(std::uint64_t{7})},
                                {u"contents", u"..."}}),
                  dictionaryOf({{u"_name", u"kernel_log_description"}, {u"contents", u"ok..."}}),
                  dictionaryOf({}), PropertyValue(u"a text among the items")});
  EXPECT_EQ(reportSummary(report),
            (std::vector<SummaryRow>{
                {u"Panic Report", u"", u"", std::nullopt, false},
                {u"Kernel Log", u"", u"", std::nullopt, false},
                {u"Untitled item", u"", u"", std::nullopt, false},
                {u"Item that is not a record", u"", u"", std::nullopt, false},
            }));
  // A report without the items key gives no rows and is not an error.
  EXPECT_TRUE(reportSummary(Dictionary()).empty());
}

struct CutCase {
  const char* name;
  Dictionary item;
  bool cut;
};

// A file item's keys in its collector's order: its size is the file's, its date before its text.
Dictionary fileItem(std::uint64_t fileBytes, Text contents) {
  // The size text stays at 36 bytes whatever fileBytes is. The cases vary byteSize and the
  // contents, so a cut has to be found from those two.
  return dictionaryOf({{u"_name", u"mail_log_description"},
                       {u"source", u"/var/log/mail.log"},
                       {u"path", u"/var/log/mail.log"},
                       {u"size", u"36 bytes"},
                       {u"byteSize", Number(fileBytes)},
                       {u"lastModified", Date{1797954397}},
                       {u"contents", std::move(contents)}});
}

// A store item's: its size is its text's, its date (where there is one) after the text.
Dictionary storeItem(Text contents) {
  // The length is taken before contents is moved from. It counts code units, which equals bytes
  // for the ASCII texts used here.
  const auto length = static_cast<std::uint64_t>(contents.size());
  return dictionaryOf({{u"_name", u"vek_messages_description"},
                       {u"path", u"/var/log/vek"},
                       {u"byteSize", Number(length)},
                       {u"contents", std::move(contents)},
                       {u"lastModified", Date{1797954397}}});
}

TEST(ReportSummaryTest, CutIsWhatTheCollectorDidNotHowTheTextBegins) {
  // For a file two things must hold: the text begins with dots, and the file is larger than the
  // text. Sizes compare as UTF-8 bytes: three dots and two letters of two bytes make 7, the size
  // of the file, so it is whole, although the text has just 5 code units. A store item's size is
  // that of its text and tells nothing, so there the marker must be a line by itself. A command's
  // output is not cut, even with such a first line.
  const CutCase cases[] = {
      {"a whole file whose first line begins with dots",
       fileItem(35, u"...resumed from 10.0.0.7 port 22\nok"), false},
      {"a whole file whose first line is dots alone", fileItem(7, u"...\nabc"), false},
      {"a whole file of two-byte letters", fileItem(7, u"...\u00e9\u00e9"), false},
      {"a file cut at a line", fileItem(5120, u"...\nsmtpd: delivered"), true},
      {"a file cut without a line feed in its tail", fileItem(5120, u"...xyz"), true},
      {"a file far larger than its text, not marked", fileItem(5120, u"smtpd: delivered"), false},
      {"a store item behind the marker line", storeItem(u"...\nDec 22 backup[1]: started"), true},
      {"a store item of the marker line alone", storeItem(u"..."), true},
      {"a store item whose first message begins with dots", storeItem(u"...: x"), false},
      {"a command's output whose first line is dots",
       dictionaryOf({{u"_name", u"ioreg_output_description"},
                     {u"byteSize", Number(std::uint64_t{5})},
                     {u"contents", u"...\nx"}}),
       false},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(itemWasCut(c.item), c.cut);
    Dictionary report;
    report.set(u"_items", List{c.item});
    // The row must agree with itemWasCut. With at(), a missing row throws and fails the test
    // instead of reading past the end.
    EXPECT_EQ(reportSummary(report).at(0).cut, c.cut);
  }
}

}  // namespace
}  // namespace qz
