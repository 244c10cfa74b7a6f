// The Roman code page over all 256 byte values: ASCII below 0x80, the fixed rows above,
// 256 distinct characters, exact round trip, and only 0x0A and 0x0D as line terminators.
#include "base/text/roman_code_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/text/line_boundaries.h"

namespace platform {
namespace {

std::string allBytes() {
  std::string bytes(256, '\0');
  for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
  return bytes;
}

TEST(RomanCodePageTest, AsciiHalfDecodesToItself) {
  for (int b = 0; b < 0x80; ++b) {
    EXPECT_EQ(romanCodePageCharacter(static_cast<unsigned char>(b)), static_cast<char16_t>(b))
        << "byte " << b;
  }
}

TEST(RomanCodePageTest, FixedRowsOfTheHighHalf) {
  const std::vector<std::pair<unsigned char, char16_t>> rows = {
      {0x80, 0x00C4},  // LATIN CAPITAL LETTER A WITH DIAERESIS
      {0x8E, 0x00E9},  // LATIN SMALL LETTER E WITH ACUTE
      {0xA5, 0x2022},  // BULLET
      {0xA9, 0x00A9},  // COPYRIGHT SIGN
      {0xCA, 0x00A0},  // NO-BREAK SPACE
      {0xD2, 0x201C},  // LEFT DOUBLE QUOTATION MARK
      {0xDB, 0x20AC},  // EURO SIGN
      {0xF0, 0xF8FF},  // a private-use character
      {0xFF, 0x02C7},  // CARON
  };
  for (const auto& [byte, character] : rows) {
    SCOPED_TRACE(static_cast<int>(byte));
    EXPECT_EQ(romanCodePageCharacter(byte), character);
  }
}

TEST(RomanCodePageTest, AllBytesDecodeToDistinctBmpCharactersOneUnitEach) {
  const Text text = decodeRomanCodePage(allBytes());
  ASSERT_EQ(text.size(), 256U);
  EXPECT_EQ(std::set<char16_t>(text.begin(), text.end()).size(), 256U);
  for (int b = 0x80; b < 0x100; ++b) {
    const char16_t c = text[b];
    SCOPED_TRACE(b);
    EXPECT_GE(c, 0x80);                        // the high half never repeats an ASCII character
    EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF);  // one whole BMP character, no surrogate half
  }
}

TEST(RomanCodePageTest, EncodingGivesBackEveryByteExactly) {
  const std::string bytes = allBytes();
  EXPECT_EQ(encodeRomanCodePage(decodeRomanCodePage(bytes)), std::optional<std::string>(bytes));
  for (int b = 0; b < 256; ++b) {
    const char16_t c = romanCodePageCharacter(static_cast<unsigned char>(b));
    EXPECT_EQ(encodeRomanCodePage(std::u16string_view(&c, 1)),
              std::optional<std::string>(std::string(1, static_cast<char>(b))))
        << "byte " << b;
  }
}

TEST(RomanCodePageTest, EncodingRefusesCharactersOutsideTheCodePage) {
  for (char16_t c :
       {char16_t{0x0100}, char16_t{0x00A4}, char16_t{0xFFFD}, char16_t{0xD800}, char16_t{0x2028}}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_EQ(encodeRomanCodePage(Text{u'a', c}), std::nullopt);
  }
}

TEST(RomanCodePageTest, OnlyLineFeedAndCarriageReturnEndLines) {
  const Text text = decodeRomanCodePage(allBytes());
  for (char16_t c : text) {
    // The other characters some line rules count as line ends.
    EXPECT_NE(c, 0x0085);
    EXPECT_NE(c, 0x2028);
    EXPECT_NE(c, 0x2029);
  }
  std::vector<std::size_t> terminators;
  for (std::size_t start = 0; start < text.size();) {
    const LineRange line = lineStartingAt(std::u16string_view(text), start);
    if (line.hasTerminator()) terminators.push_back(line.contentsEnd);
    start = line.end;
  }
  EXPECT_EQ(terminators, (std::vector<std::size_t>{0x0A, 0x0D}));
}

TEST(RomanCodePageTest, TheDecodingRuleFallsBackForTheWholeInput) {
  EXPECT_EQ(decodeUtf8OrRomanCodePage("caf\xC3\xA9"), u"caf\u00E9");
  // One invalid byte sends every byte through the code page, the valid pair included:
  // 0xC3 is U+221A SQUARE ROOT, 0xA9 U+00A9 COPYRIGHT SIGN, 0xFF U+02C7 CARON.
  EXPECT_EQ(decodeUtf8OrRomanCodePage("caf\xC3\xA9\xFF"), u"caf\u221A\u00A9\u02C7");
  EXPECT_EQ(decodeUtf8OrRomanCodePage(""), u"");
}

}  // namespace
}  // namespace platform
