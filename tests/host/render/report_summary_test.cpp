// The summary rows: one per item, in report order, read from each item's own keys.
#include "host/render/report_summary.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qz {
namespace {

Dictionary dictionaryOf(std::vector<std::pair<Text, PropertyValue>> pairs) {
  Dictionary d;
  for (auto& [key, value] : pairs) d.set(key, std::move(value));
  return d;
}

// A file item cut to its tail, a store item and a command item, as the collectors make them.
List collectedItems() {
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
  EXPECT_EQ(reportSummary(report),
            (std::vector<SummaryRow>{
                {u"Mail Log", u"/var/log/mail.log", u"5.1 KB", Date{1797954397}, true},
                {u"System Log", u"/var/log/vek", u"31 bytes", std::nullopt, false},
                {u"Device Registry", u"/usr/sbin/ioreg -lxw0", u"8 bytes", std::nullopt, false},
            }));
}

TEST(ReportSummaryTest, RowsShowWhatEachItemHas) {
  Dictionary report;
  report.set(u"_items",
             List{dictionaryOf({{u"description", u"panic_log_description"},
                                {u"source", Number(std::uint64_t{7})},
                                {u"contents", u"..."}}),
                  dictionaryOf({{u"_name", u"kernel_log_description"}, {u"contents", u"ok..."}}),
                  dictionaryOf({}), PropertyValue(u"a text among the items")});
  EXPECT_EQ(reportSummary(report),
            (std::vector<SummaryRow>{
                {u"Panic Report", u"", u"", std::nullopt, true},
                {u"Kernel Log", u"", u"", std::nullopt, false},
                {u"Untitled item", u"", u"", std::nullopt, false},
                {u"Item that is not a record", u"", u"", std::nullopt, false},
            }));
  EXPECT_TRUE(reportSummary(Dictionary()).empty());
}

}  // namespace
}  // namespace qz
