// Tail text on bytes alone: the whole tail as UTF-8 where it is valid, else the line walk,
// and the "..." marker of a cut start.
#include "collectors/tail_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"

namespace logs {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  Text text;
};

TEST(TailTextTest, ValidUtf8IsTakenWholeWithItsTerminatorsAsTheyAre) {
  EXPECT_EQ(decodeTailText("a\r\nb\rc\n\xC3\xA9\r\n"), u"a\r\nb\rc\n\u00E9\r\n");
  EXPECT_EQ(decodeTailText(""), u"");
}

TEST(TailTextTest, InvalidUtf8GoesLineByLine) {
  // 0xA5 is U+2022 BULLET in the code page; the line with it has no other reading.
  EXPECT_EQ(decodeTailText("caf\xC3\xA9\r\n\xA5\r\n"), u"caf\u00E9\n\u2022\n");
  EXPECT_EQ(decodeTailText("\xA5"), u"\u2022");
}

TEST(TailTextTest, TheLineWalkFoldsEachTerminatorAndDecodesEachLineOnItsOwn) {
  const std::vector<DecodeCase> cases = {
      {"empty", "", u""},
      {"last line without terminator gets none", "a\nb", u"a\nb"},
      {"last line with terminator", "a\n", u"a\n"},
      {"one empty line", "\n", u"\n"},
      {"CR LF becomes one LF", "a\r\nb", u"a\nb"},
      {"lone CR becomes LF", "a\rb", u"a\nb"},
      {"CR CR LF: two terminators", "a\r\r\nb", u"a\n\nb"},
      {"LF CR: two terminators", "a\n\rb", u"a\n\nb"},
      {"empty lines of every kind", "\r\n\r\n\r", u"\n\n\n"},
      {"four-byte character: U+1F600", "\xF0\x9F\x98\x80\n", u"\U0001F600\n"},
      // 0xC3 alone is U+221A SQUARE ROOT in the code page, 0xA9 U+00A9 COPYRIGHT SIGN.
      {"a sequence split by a terminator is two bad lines", "\xC3\r\xA9", u"\u221A\n\u00A9"},
      // The valid line keeps its UTF-8 reading beside an invalid one: U+00E9 against
      // 0xE9 = U+00C8 LATIN CAPITAL LETTER E WITH GRAVE.
      {"mixed lines", "\xC3\xA9t\xC3\xA9\n\xE9t\xE9\n", u"\u00E9t\u00E9\n\u00C8t\u00C8\n"},
      {"NUL is an ordinary byte", std::string("a\0\xFF\n", 4), Text(u"a\0\u02C7\n", 4)},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeTailByLines(c.bytes), c.text);
  }
}

TEST(TailTextTest, TheMarkerReplacesEverythingBeforeTheFirstLineFeed) {
  const std::vector<std::pair<Text, Text>> cases = {
      {u"partial\nwhole\n", u"...\nwhole\n"},
      {u"\nstarts with LF", u"...\nstarts with LF"},
      {u"no line feed at all", u"...no line feed at all"},
      {u"", u"..."},
      {u"ab\r\ncd", u"...\ncd"},  // a kept CR before the LF goes with the partial line
      {u"one\ntwo\nthree", u"...\ntwo\nthree"},
  };
  for (const auto& [text, marked] : cases) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    EXPECT_EQ(markCutStart(text), marked);
  }
}

// Long tails with ill-formed lines among well-formed ones, at every distance from one another:
// the walk gives, line for line, each line's own decoding (UTF-8, else the code page) and
// one LF for each terminator; the whole-tail reading falls back to it exactly when some line
// is ill-formed; and the marked text is the marker step applied to it.
TEST(TailTextTest, LongTailsDecodeLineForLineAsEachLineAlone) {
  const std::vector<std::string> lines = {
      "plain ASCII line long enough to span several words",
      "caf\xC3\xA9 \xE2\x82\xAC r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x98\x80 valid",
      "legacy \xA5 bullet",
      "d\xE9j\xE0 vu in Latin-1",
      "",
      "ends in a truncated sequence \xE2\x82",
      "\x80 starts with a stray continuation byte",
  };
  const std::vector<std::string> terminators = {"\n", "\r\n", "\r"};
  for (std::size_t seed = 0; seed < 60; ++seed) {
    std::string bytes;
    Text expected;
    for (std::size_t n = 0; n < 12; ++n) {
      const std::string& line = lines[(seed * 7 + n * (seed % 5 + 1)) % lines.size()];
      bytes += line;
      expected += platform::decodeUtf8OrRomanCodePage(line);
      if (n == 11 && seed % 2 == 0) break;  // half end without a terminator
      std::string terminator = terminators[(seed + n) % terminators.size()];
      // A CR, an empty line and an LF would be one CR LF terminator.
      if (line.empty() && bytes.size() > 0 && bytes.back() == '\r' && terminator == "\n") {
        terminator = "\r";
      }
      bytes += terminator;
      expected += u'\n';
    }
    SCOPED_TRACE(bytes);
    EXPECT_EQ(decodeTailByLines(bytes), expected);
    const std::optional<Text> whole = platform::decodeUtf8Strict(bytes);
    EXPECT_EQ(decodeTailText(bytes), whole ? *whole : expected);
    EXPECT_EQ(tailText(bytes, false), decodeTailText(bytes));
    EXPECT_EQ(tailText(bytes, true), markCutStart(decodeTailText(bytes)));
  }
}

// The line walk as the rule states it, one line at a time: split after each LF, each lone CR
// and each CR LF pair; each line's bytes as UTF-8, or with the code page where they are not;
// one LF after each line that had a terminator.
Text referenceLineWalk(std::string_view bytes) {
  Text text;
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
    text += platform::decodeUtf8OrRomanCodePage(bytes.substr(0, end));
    if (end == bytes.size()) break;
    text += u'\n';
    const bool pair = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    bytes.remove_prefix(end + (pair ? 2 : 1));
  }
  return text;
}

// Random tails of pieces that make lines well-formed or not, long and short, with every kind
// of terminator, a CR and an LF in separate pieces that meet as a pair, and ill-formed bytes
// right before and after terminators, at the start and at the end.
TEST(TailTextTest, RandomTailsWalkAsTheRuleStatesLineForLine) {
  const std::vector<std::string> pieces = {
      "a",
      "word ",
      "a longer run of plain ASCII text, more than a block long",
      "\n",
      "\r",
      "\r\n",
      "\t",
      "\xC3\xA9",          // U+00E9
      "\xE2\x82\xAC",      // U+20AC
      "\xF0\x9F\x98\x80",  // U+1F600, two code units
      "\xA5",              // ill-formed: the code page's bullet
      "\xE2\x82",          // ill-formed: cut short
      "\x80",              // ill-formed: a stray continuation byte
      "\xED\xA0\x80",      // ill-formed: an encoded surrogate
  };
  std::mt19937 random(1797954397);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 60)(random);
    // Some tails hold no ill-formed piece, some a few, some many.
    const std::size_t last = round % 3 == 0 ? 9 : pieces.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
      bytes += pieces[std::uniform_int_distribution<std::size_t>(0, last)(random)];
    }
    SCOPED_TRACE(testing::PrintToString(bytes));
    ASSERT_EQ(decodeTailByLines(bytes), referenceLineWalk(bytes));
    const std::optional<Text> whole = platform::decodeUtf8Strict(bytes);
    ASSERT_EQ(decodeTailText(bytes), whole ? *whole : referenceLineWalk(bytes));
    ASSERT_EQ(tailText(bytes, true), markCutStart(decodeTailText(bytes)));
  }
}

TEST(TailTextTest, TheMarkedTextOfATailWithoutLineFeedIsTheMarkerAndAllOfIt) {
  EXPECT_EQ(tailText("abc\rdef", true), u"...abc\rdef");
  EXPECT_EQ(tailText("\xA5\rdef", true), u"...\ndef");
  EXPECT_EQ(tailText("", true), u"...");
  EXPECT_EQ(tailText("", false), u"");
}

}  // namespace
}  // namespace logs
