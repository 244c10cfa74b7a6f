// The JSON lines format: one compact object per item and line, the header's host and time in
// each, the item itself unchanged beside them.
#include "host/render/report_ndjson_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "host/render/report_json_writer.h"
#include "tests/host/support/json_reader.h"
#include "tests/support/dictionary_of.h"

namespace qz {
namespace {

using qztest::dictionaryOf;

// Checks a format in which each item of a report becomes one line of JSON. ndjsonOf renders a
// report with this fixed header, and linesOf splits the output and requires a line feed after each
// line. The host name holds quotes and a line feed so that a missing escape would break the JSON
// or tear a line in two. The program name is set but must not show up in the lines.
ReportHeader header() {
  ReportHeader h;
  h.program = u"qzreport";
  h.hostName = u"web-\"1\"\n";
  h.reportTime = u"2026-12-22T15:46:37Z";
  return h;
}

std::string ndjsonOf(const Dictionary& report) {
  StringOutputStream out;
  renderReportNdjson(header(), report, out);
  return out.text();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = text.find('\n', begin);
    EXPECT_NE(end, std::string::npos) << "every line ends with a line feed";
    // Without this exit, npos + 1 would wrap to 0 and the loop would start again from the first
    // line without end.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

TEST(ReportNdjsonRendererTest, OneLinePerItemWithTheHostAndTimeAndTheItemUnchanged) {
  const Dictionary mail = dictionaryOf({{u"_name", u"mail_log_description"},
                                        {u"source", u"/var/log/mail.log"},
                                        {u"byteSize", Number(std::uint64_t{5120})},
                                        {u"lastModified", Date{1797954397.5}},
                                        {u"contents", u"...\nline\r\n\x1b[31m</script>\u2028"}});
  const Dictionary store = dictionaryOf(
      {{u"_name", u"vek_messages_description"}, {u"contents", Text{u'a', char16_t{0xDC80}}}});
  Dictionary report;
  report.set(u"_items", List{mail, store, Text(u"not a record")});
  report.set(u"_splitPercentage", Number(0.2F));

  const std::vector<std::string> lines = linesOf(ndjsonOf(report));
  ASSERT_EQ(lines.size(), 3U);
  // The prefix stops before the number, because that is the first thing to differ between lines;
  // items count from 1.
  const std::string prefix =
      R"({"hostName":"web-\"1\"\n","reportTime":"2026-12-22T15:46:37Z","itemNumber":)";
  // The item must match its own compact JSON byte for byte, so nothing is added to it, left out or
  // reordered.
  EXPECT_EQ(lines[0], prefix + R"(1,"title":"Mail Log","item":)" +
                          jsonText(mail, JsonLayout::kCompact) + "}");
  EXPECT_EQ(lines[1], prefix + R"(2,"title":"System Log","item":{"_name":)"
                               R"("vek_messages_description","contents":"a\udc80"}})");
  // An item that is not a dictionary still takes a line and a number, with its plain value as the
  // item.
  EXPECT_EQ(lines[2], prefix + R"(3,"title":"Item that is not a record","item":"not a record"})");
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const std::optional<qztest::JsonValue> json = qztest::parseJson(line);
    ASSERT_TRUE(json.has_value());
    const qztest::JsonValue* item = json->member(u"item");
    ASSERT_NE(item, nullptr);
  }
  // The texts come back exactly, lone surrogate included.
  EXPECT_EQ(qztest::parseJson(lines[1])->member(u"item")->member(u"contents")->string,
            (Text{u'a', char16_t{0xDC80}}));
}

// A report without the items key and one with an empty list both give no bytes at all, not even an
// empty line.
TEST(ReportNdjsonRendererTest, NoItemsNoLines) {
  EXPECT_EQ(ndjsonOf(Dictionary{}), "");
  Dictionary empty;
  empty.set(u"_items", List{});
  EXPECT_EQ(ndjsonOf(empty), "");
}

}  // namespace
}  // namespace qz
