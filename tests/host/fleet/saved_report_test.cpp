// A report saved as JSON reads back as the report it was: written again, it is the same
// bytes; what is no report says why.
#include "host/fleet/saved_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "host/render/report_json_writer.h"

namespace qz::fleet {
namespace {

// `size` must be at least 1: a size of 0 would give an empty first chunk, which the reader takes
// for the end of the text.
ChunkSource chunksOf(std::string bytes, std::size_t size) {
  auto offset = std::make_shared<std::size_t>(0);
  return [bytes, size, offset](std::string& chunk) -> std::optional<std::string> {
    chunk = bytes.substr(std::min(*offset, bytes.size()), size);
    *offset += chunk.size();
    return std::nullopt;
  };
}

// Chunks of 5 bytes make most names and values here cross a border, so reading a report is tested
// together with joining its pieces.
Result<SavedReport> read(const std::string& json, std::size_t chunk = 5) {
  JsonPullReader reader(chunksOf(json, chunk));
  return readSavedReport(reader);
}

// The pairs are taken by value so that each value can be moved into the dictionary.
Dictionary dictionaryOf(std::vector<std::pair<Text, PropertyValue>> pairs) {
  Dictionary d;
  for (auto& [key, value] : pairs) d.set(key, std::move(value));
  return d;
}

// Writes the header as the first member, ahead of the report's own members, which is the form
// `readSavedReport` takes apart again.
std::string savedJson(const Dictionary& header, const Dictionary& report) {
  StringOutputStream out;
  writeJsonWithLeadingMember(Text(kHeaderJsonKey), header, report, out);
  return out.text();
}

TEST(SavedReportTest, AReportWrittenAgainIsTheSameBytes) {
  const Dictionary header = dictionaryOf({{u"program", u"qzreport"},
                                          {u"version", u"0.1"},
                                          {u"hostName", Text{u'w', char16_t{0xDC80}, u'\x1b'}},
                                          {u"reportTime", u"2026-12-22T15:46:37Z"},
                                          {u"catalogue", u"linux"}});
  // The values are those easily lost on the way. The largest 64-bit number would become 2^64 if it
  // went through a double, and the contents hold a control character, a line separator and a
  // character outside the 16-bit range. Empty containers must not vanish.
  const Dictionary item = dictionaryOf({
      {u"_name", u"mail_log_description"},
      {u"source", u"/var/log/mail.log"},
      {u"size", u"5.1 KB"},
      {u"byteSize", Number(std::uint64_t{5120})},
      {u"lastModified", Date{1797954397}},
      {u"contents", u"...\nline \"two\"\r\n\x01\u2028\U0001F600 </script>"},
      {u"negative", Number(std::int8_t{-128})},
      {u"largest", Number(std::numeric_limits<std::uint64_t>::max())},
      {u"nothing", Number(std::numeric_limits<double>::quiet_NaN())},
      {u"nested", List{List{}, Dictionary{}, dictionaryOf({{u"a", Number(1.5)}})}},
  });
  Dictionary report;
  // An entry that is no dictionary must come back in its place too.
  report.set(u"_items", List{item, Text(u"not a record")});
  report.set(u"_splitPercentage", Number(0.2F));
  const std::string json = savedJson(header, report);

  const auto saved = read(json);
  ASSERT_TRUE(saved) << saved.error();
  const SavedReport& back = *saved;
  // The comparison is made on the written text, which also covers the value made from NaN, as NaN
  // does not equal itself.
  EXPECT_EQ(savedJson(back.headerMembers, back.report), json);
  // `text()` gives a pointer, so `[0]` is the whole host name and not its first character.
  EXPECT_EQ(back.header.hostName, header.find(u"hostName")->text()[0]);
  EXPECT_EQ(back.header.kernelRelease, std::nullopt) << "a field the file lacks has no line";
  const Dictionary* first = (*back.report.find(u"_items")->list())[0].dictionary();
  ASSERT_NE(first, nullptr);
  // The date was saved as a string and must come back as a date, not as text.
  EXPECT_EQ(first->find(u"lastModified")->date()->secondsSince1970, 1797954397);
}

// The coverage a header holds comes back whole: its dates, whether the messages left out were
// all counted, and its lines' levels.
TEST(SavedReportTest, TheCoverageOfTheItemsReadsBackAsItWas) {
  ReportHeader header;
  header.program = u"qzreport";
  ItemCoverage store;
  store.key = u"vek_messages_description";
  store.oldest = Date{1797940800};
  store.newest = Date{1797947940};
  store.kept = 120;
  store.more = 2000;
  store.moreCounted = false;
  // The second numbers add up to the 120 messages kept: 1 + 3 + 1 + 115. The other item sets only
  // its byte counts, so fields left unset are tested as well.
  store.levelRuns = {{-1, 1}, {2, 3}, {4, 1}, {6, 115}};
  ItemCoverage file;
  file.key = u"mail_log_description#2";
  file.bytesShown = 10;
  file.bytesTotal = 4096;
  header.coverage = {store, file};
  const auto saved = read(savedJson(headerDictionary(header), Dictionary{}));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->header, header);
}

TEST(SavedReportTest, WhatIsNoReportSaysWhy) {
  // A fault in the JSON is given with its byte and without "not a report". The header alone is not
  // enough: the text is read to its end, so the stray `x` at byte 21 is found after a complete
  // object.
  const struct {
    const char* json;
    const char* problem;
  } cases[] = {
      {"[1]", "not a report: no JSON object"},
      {R"({"_items": []})", "not a report: no \"reportHeader\" object"},
      {R"({"reportHeader": "x", "_items": []})", "not a report: no \"reportHeader\" object"},
      {R"({"reportHeader": {}, "_items": [)", "at byte 32: the text ends inside a value"},
      {R"({"reportHeader": {}} x)", "at byte 21: more text after the value"},
      {"", "at byte 0: no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto saved = read(c.json);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.problem);
  }
}

TEST(SavedReportTest, OnlyTheWritersOwnDateFormIsADate) {
  // A text wrongly taken for a date would not be written back as it was: `2026-12-22T24:00:00Z`
  // would come out as midnight of the 23rd. So days a month lacks, hour 24, a missing `Z` and a
  // signed year must all stay text, while a second before 1970 is a valid -1.
  const struct {
    std::u16string_view text;
    std::optional<double> seconds;
  } cases[] = {
      {u"2026-12-22T15:46:37Z", 1797954397},
      {u"1970-01-01T00:00:00Z", 0},
      {u"1969-12-31T23:59:59Z", -1},
      {u"2024-02-29T12:00:00Z", 1709208000},
      {u"2023-02-29T12:00:00Z", std::nullopt},
      {u"2026-04-31T00:00:00Z", std::nullopt},
      {u"2026-12-22T24:00:00Z", std::nullopt},
      {u"2026-12-22 15:46:37Z", std::nullopt},
      {u"2026-12-22T15:46:37", std::nullopt},
      {u"+12026-12-22T15:46:37Z", std::nullopt},
      {u"yesterday", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const std::optional<Date> date = dateOfIsoText(c.text);
    EXPECT_EQ(date.has_value(), c.seconds.has_value());
    // Both are checked so that a mismatch reported above does not lead to reading an empty
    // optional.
    if (date && c.seconds) {
      EXPECT_EQ(date->secondsSince1970, *c.seconds);
    }
  }
}

}  // namespace
}  // namespace qz::fleet
