// The JSON writer: exact text for each kind of value, and what a strict reader gets back.
#include "host/render/report_json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/host/support/json_reader.h"
#include "tests/host/support/recording_output_stream.h"
#include "tests/support/dictionary_of.h"

namespace qz {
namespace {

using qztest::dictionaryOf;

// Checks the JSON made for each kind of value. Tables of cases go through expectCompactCases,
// which compares the compact text exactly and then has a strict reader parse it, so an expected
// text that is not JSON fails too. Other tests read texts back as code units or compare the
// indented layout. The last one sends a large report through a recording stream and holds the
// pieces against the text that jsonText returns.
struct Case {
  const char* name;
  PropertyValue value;
  std::string expected;
};

void expectCompactCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = jsonText(c.value, JsonLayout::kCompact);
    EXPECT_EQ(text, c.expected);
    EXPECT_TRUE(qztest::parseJson(text).has_value()) << text;
  }
}

TEST(ReportJsonWriterTest, TextsAreEscapedWhereJsonRequires) {
  expectCompactCases({
      {"plain", u"mail_log_description", R"("mail_log_description")"},
      {"empty", u"", R"("")"},
      {"quote and backslash", u"say \"hi\" C:\\dir", R"("say \"hi\" C:\\dir")"},
      {"short escapes", u"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other controls", Text{u'\0', u'\x01', u'\x1f'}, R"("\u0000\u0001\u001f")"},
      {"space, slash and DEL stay", u" /\x7f", "\" /\x7f\""},
      // U+00E9 (two bytes), U+20AC (three bytes) as UTF-8.
      {"non-ASCII of the first plane", u"\u00e9\u20ac", "\"\xC3\xA9\xE2\x82\xAC\""},
      // U+1F600 as a surrogate pair becomes its four UTF-8 bytes.
      {"surrogate pair", u"a\U0001F600b",
       "\"a\xF0\x9F\x98\x80"
       "b\""},
  });
}

// UTF-8 has no form for half a surrogate pair, so a lone half is written as an escape of its code
// unit. In the last case the first high half stays alone, because the second one pairs with the
// low half and becomes U+1F600.
TEST(ReportJsonWriterTest, LoneSurrogatesAreEscapedSoNothingIsLost) {
  expectCompactCases({
      {"lone high", Text{u'a', char16_t{0xD83D}, u'b'}, R"("a\ud83db")"},
      {"lone low", Text{char16_t{0xDE00}}, R"("\ude00")"},
      {"high at the end", Text{u'x', char16_t{0xD800}}, R"("x\ud800")"},
      {"low before high", Text{char16_t{0xDC00}, char16_t{0xD800}}, R"("\udc00\ud800")"},
      {"two highs then a low", Text{char16_t{0xD83D}, char16_t{0xD83D}, char16_t{0xDE00}},
       "\"\\ud83d\xF0\x9F\x98\x80\""},
  });
}

TEST(ReportJsonWriterTest, TextsReadBackAsTheSameCodeUnits) {
  const std::vector<Text> texts = {
      Text{u'a', char16_t{0xD83D}, u'"', char16_t{0xDE00}, u'\n', u'\\'},
      Text{char16_t{0xDFFF}, char16_t{0xD800}, char16_t{0xDC00}, u'\x7f', u'\0'},
      u"\u00c4 \u201c\u00a0\U0010FFFF",
  };
  for (const Text& text : texts) {
    const std::optional<qztest::JsonValue> back = qztest::parseJson(jsonText(text));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->string, text);
  }
}

// A float is printed with the fewest digits that give back the same float, not the same double.
// That is why 0.2F prints as 0.2, while the same value widened to double needs
// 0.20000000298023224. The integers at the ends of their ranges show that none passes through a
// double, which could not hold the uint64 maximum.
TEST(ReportJsonWriterTest, NumbersKeepTheirValueInEveryWidth) {
  expectCompactCases({
      {"int8 min", Number(std::int8_t{-128}), "-128"},
      {"uint8 max", Number(std::uint8_t{255}), "255"},
      {"int16 min", Number(std::int16_t{-32768}), "-32768"},
      {"uint16 max", Number(std::uint16_t{65535}), "65535"},
      {"int32 min", Number(std::int32_t{-2147483647 - 1}), "-2147483648"},
      {"uint32 max", Number(std::uint32_t{4294967295U}), "4294967295"},
      {"int64 min", Number(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {"uint64 max", Number(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {"zero", Number(std::int32_t{0}), "0"},
      // The float nearest 0.2 is 0.20000000298...; as a float its shortest form is 0.2.
      {"float 0.2", Number(0.2F), "0.2"},
      {"float 1/3", Number(1.0F / 3.0F), "0.33333334"},
      {"double 0.2", Number(0.2), "0.2"},
      {"float widened to double", Number(static_cast<double>(0.2F)), "0.20000000298023224"},
      {"negative double", Number(-1.5), "-1.5"},
      {"large double", Number(1e300), "1e+300"},
      {"small float", Number(1e-7F), "1e-07"},
      {"whole float", Number(5.0F), "5"},
  });
}

// JSON has no spelling for NaN or infinity, and writing one would make the whole report unreadable
// to a strict reader.
TEST(ReportJsonWriterTest, NumbersWithoutAJsonFormAreNull) {
  expectCompactCases({
      {"nan", Number(std::nanf("")), "null"},
      {"infinity", Number(std::numeric_limits<double>::infinity()), "null"},
      {"minus infinity", Number(-std::numeric_limits<float>::infinity()), "null"},
  });
}

// Fractions round down, not towards zero: -1.5 becomes second -2 and so 23:59:58, where cutting
// off the fraction would give 23:59:59. Years past 9999 get a plus sign and a fifth digit. A date
// that is infinite or too large for the calendar becomes null.
TEST(ReportJsonWriterTest, DatesAreUtcTextsInWholeSeconds) {
  expectCompactCases({
      {"epoch", Date{0}, R"("1970-01-01T00:00:00Z")"},
      {"a winter afternoon", Date{1797954397}, R"("2026-12-22T15:46:37Z")"},
      {"fraction rounded down", Date{1797954397.999}, R"("2026-12-22T15:46:37Z")"},
      {"before 1970", Date{-1.5}, R"("1969-12-31T23:59:58Z")"},
      {"leap day", Date{951782400}, R"("2000-02-29T00:00:00Z")"},
      {"last second of a year", Date{4102444799}, R"("2099-12-31T23:59:59Z")"},
      {"year 1", Date{-62135596800}, R"("0001-01-01T00:00:00Z")"},
      {"beyond year 9999", Date{253402300800}, R"("+10000-01-01T00:00:00Z")"},
      {"not finite", Date{std::numeric_limits<double>::infinity()}, "null"},
      {"out of range", Date{1e300}, "null"},
  });
}

// The order of insertion is part of the output, so zeta stays ahead of alpha. Keys take the same
// escapes as values, including the one for a lone surrogate.
TEST(ReportJsonWriterTest, ListsAndDictionariesNestAndKeepTheirOrder) {
  expectCompactCases({
      {"empty list", List{}, "[]"},
      {"empty dictionary", Dictionary{}, "{}"},
      {"keys in insertion order, not sorted",
       dictionaryOf({{u"zeta", Number(std::int32_t{1})},
                     {u"alpha", u"a"},
                     {u"mid", List{Number(std::uint8_t{2}), Date{0}}}}),
       R"({"zeta":1,"alpha":"a","mid":[2,"1970-01-01T00:00:00Z"]})"},
      {"keys are escaped too", dictionaryOf({{Text{u'k', char16_t{0xD800}, u'"'}, u""}}),
       R"({"k\ud800\"":""})"},
      {"nested", List{dictionaryOf({{u"_items", List{List{}, Dictionary{}}}}), List{u"x"}},
       R"([{"_items":[[],{}]},["x"]])"},
  });
}

TEST(ReportJsonWriterTest, IndentedLayoutPutsEachMemberOnItsOwnLine) {
  Dictionary item =
      dictionaryOf({{u"_name", u"mail_log_description"}, {u"byteSize", Number(std::uint64_t{42})}});
  Dictionary report =
      dictionaryOf({{u"_items", List{item, Dictionary{}}}, {u"_splitPercentage", Number(0.2F)}});
  const std::string expected =
      "{\n"
      "  \"_items\": [\n"
      "    {\n"
      "      \"_name\": \"mail_log_description\",\n"
      "      \"byteSize\": 42\n"
      "    },\n"
      "    {}\n"
      "  ],\n"
      "  \"_splitPercentage\": 0.2\n"
      "}";
  // Without a layout argument jsonText indents by two spaces a level. An empty dictionary stays on
  // one line as a pair of braces. The dictionary gives the same text when passed directly and when
  // wrapped in a PropertyValue.
  EXPECT_EQ(jsonText(report), expected);
  EXPECT_EQ(jsonText(PropertyValue(report)), expected);

  const std::optional<qztest::JsonValue> back = qztest::parseJson(expected);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->members.size(), 2U);
  EXPECT_EQ(back->members[0].name, u"_items");
  EXPECT_EQ(back->members[1].name, u"_splitPercentage");
  // The reader keeps a number as its text, so this sees the digits that were written, not a
  // rounded value.
  EXPECT_EQ(back->members[1].value.number, "0.2");
}

// Long texts and long lists go to the stream in pieces of bounded size that add up to the
// same JSON as the whole string.
TEST(ReportJsonWriterTest, ALongValueIsWrittenInBoundedPiecesThatAddUpToTheWhole) {
  Text escaped;
  // One round is four code units and becomes 12 bytes: six for the control character, two for the
  // quote and four for the emoji. The whole text is thus 1.2 MB of JSON, far beyond the limit for
  // a single write.
  for (int i = 0; i < 100000; ++i) escaped += u"\x01\"\U0001F600";
  List many;
  for (int i = 0; i < 20000; ++i) many.push_back(PropertyValue(Text(u"entry")));
  const Dictionary report = dictionaryOf({{u"contents", escaped}, {u"list", many}});

  std::string expected = "{\n  \"contents\": \"";
  for (int i = 0; i < 100000; ++i) expected += "\\u0001\\\"\xF0\x9F\x98\x80";
  expected += "\",\n  \"list\": [";
  // The comma goes ahead of each entry but the first, so none is left hanging before the closing
  // bracket.
  for (int i = 0; i < 20000; ++i) expected += std::string(i == 0 ? "" : ",") + "\n    \"entry\"";
  expected += "\n  ]\n}";

  qztest::RecordingOutputStream out;
  writeJson(report, out);
  EXPECT_TRUE(out.text() == expected);
  // The limit holds for the long text and for the list of 20 000 short entries alike, since both
  // pass through this one stream.
  EXPECT_LE(out.largestWrite(), 17U * 1024);
  EXPECT_TRUE(jsonText(report) == expected);
}

}  // namespace
}  // namespace qz
