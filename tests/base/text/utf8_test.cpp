// Strict UTF-8: every well-formed sequence decodes, every ill-formed one makes the whole
// decoding fail, and nothing is ever replaced.
#include "base/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

struct ValidCase {
  const char* name;
  std::string bytes;
  Text text;
};

TEST(Utf8Test, DecodesEveryWellFormedSequenceLength) {
  const std::vector<ValidCase> cases = {
      {"empty", "", u""},
      {"ASCII with NUL and CR LF", std::string("a\0b\r\n", 5), Text(u"a\0b\r\n", 5)},
      {"two bytes: U+00E9", "\xC3\xA9", u"\u00E9"},
      {"two bytes, lowest: U+0080", "\xC2\x80", u"\u0080"},
      {"three bytes: U+20AC", "\xE2\x82\xAC", u"\u20AC"},
      {"three bytes, lowest: U+0800", "\xE0\xA0\x80", u"\u0800"},
      {"just below the surrogates: U+D7FF", "\xED\x9F\xBF", u"\uD7FF"},
      {"just above the surrogates: U+E000", "\xEE\x80\x80", u"\uE000"},
      {"byte order mark kept: U+FEFF", "\xEF\xBB\xBF", u"\uFEFF"},
      {"noncharacter U+FFFF", "\xEF\xBF\xBF", u"\uFFFF"},
      {"four bytes, lowest: U+10000", "\xF0\x90\x80\x80", u"\U00010000"},
      {"four bytes: U+1F600", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest: U+10FFFF", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"mixed", "x\xC3\xA9y\xE2\x82\xACz\xF0\x9F\x98\x80", u"x\u00E9y\u20ACz\U0001F600"},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeUtf8Strict(c.bytes), std::optional<Text>(c.text));
  }
}

TEST(Utf8Test, FailsOnEveryIllFormedSequenceWithoutReplacing) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"overlong NUL", "\xC0\x80"},
      {"overlong two bytes: U+007F", "\xC1\xBF"},
      {"overlong three bytes: U+07FF", "\xE0\x9F\xBF"},
      {"overlong three bytes: U+0000", "\xE0\x80\x80"},
      {"overlong four bytes: U+FFFF", "\xF0\x8F\xBF\xBF"},
      {"high surrogate U+D800", "\xED\xA0\x80"},
      {"low surrogate U+DFFF", "\xED\xBF\xBF"},
      {"surrogate pair encoded separately", "\xED\xA0\xBD\xED\xB8\x80"},
      {"past U+10FFFF: U+110000", "\xF4\x90\x80\x80"},
      {"lead byte F5", "\xF5\x80\x80\x80"},
      {"five-byte form", "\xF8\x88\x80\x80\x80"},
      {"six-byte form", "\xFC\x84\x80\x80\x80\x80"},
      {"byte FE", "\xFE"},
      {"byte FF", "\xFF"},
      {"stray continuation byte", "\x80"},
      {"truncated two bytes at the end", "abc\xC3"},
      {"truncated three bytes", "\xE2\x82"},
      {"truncated four bytes", "\xF0\x9F\x98"},
      {"truncated sequence before ASCII",
       "\xE2\x82"
       "a"},
      {"one bad byte among valid text", "caf\xC3\xA9 \xE9t\xC3\xA9"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(decodeUtf8Strict(bytes), std::nullopt);
  }
}

TEST(Utf8Test, AppendingAddsToTheTextOrLeavesItAsItWas) {
  Text text = u"kept ";
  EXPECT_TRUE(appendUtf8Strict("caf\xC3\xA9", text));
  EXPECT_EQ(text, u"kept caf\u00E9");
  EXPECT_FALSE(appendUtf8Strict("more \xFF", text));
  EXPECT_EQ(text, u"kept caf\u00E9");
  EXPECT_TRUE(appendUtf8Strict("", text));
  EXPECT_EQ(text, u"kept caf\u00E9");
}

// Input beyond the decoder's 32-bit lengths is decoded in pieces; small pieces show that
// the cuts never change the outcome, whether they fall inside a sequence or not.
TEST(Utf8Test, DecodingInPiecesGivesTheSameOutcomeAsAtOnce) {
  const std::vector<std::string> inputs = {
      "plain ASCII text, long enough for many pieces",
      "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x",
      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
      "ab\xF0\x9F\x98",                    // truncated at the very end
      "ab\x80\x80\x80\x80\x80\x80\x80zz",  // a run of continuation bytes
      "\xF0\x9F\x98\x80\x80 trailing",     // one continuation byte too many
      "valid then \xED\xA0\x80 surrogate",
  };
  for (const std::string& input : inputs) {
    const std::optional<Text> atOnce = decodeUtf8Strict(input);
    for (std::size_t piece = 4; piece <= 9; ++piece) {
      SCOPED_TRACE(input + " in pieces of " + std::to_string(piece));
      Text text = u"<";
      const bool ok = detail::appendUtf8StrictInPieces(input, text, piece);
      EXPECT_EQ(ok, atOnce.has_value());
      EXPECT_EQ(text, ok ? u"<" + *atOnce : Text(u"<"));
    }
  }
}

// Runs of ASCII are decoded eight bytes at a time: a character or an ill-formed byte at
// every offset of a long run is met all the same.
TEST(Utf8Test, LongAsciiRunsKeepEveryCharacterAndFailOnABadByteAnywhere) {
  const std::string run = "0123456789abcdefghijklmnopqrstuv";
  for (std::size_t at = 0; at <= run.size(); ++at) {
    SCOPED_TRACE("at " + std::to_string(at));
    const std::string before = run.substr(0, at);
    const std::string after = run.substr(at);
    const Text asText(before.begin(), before.end());
    const Text afterText(after.begin(), after.end());
    EXPECT_EQ(decodeUtf8Strict(before + "\xE2\x82\xAC" + after),
              std::optional<Text>(asText + u"\u20AC" + afterText));
    EXPECT_EQ(decodeUtf8Strict(before + "\xF0\x9F\x98\x80" + after),
              std::optional<Text>(asText + u"\U0001F600" + afterText));
    EXPECT_EQ(decodeUtf8Strict(before + "\x80" + after), std::nullopt);
    EXPECT_EQ(decodeUtf8Strict(before + "\xC3"), std::nullopt);
  }
}

// Every input of one, two and three bytes (three with every lead byte from E0 up), and the
// four-byte leads with each second byte: what decodes is exactly the encodings of Unicode
// scalar values, since a decoded text always encodes back to the very same bytes; and every
// scalar value's encoding decodes to it.
TEST(Utf8Test, AcceptsExactlyTheEncodingsOfScalarValues) {
  auto decodesExactly = [](const std::string& bytes) {
    const std::optional<Text> text = decodeUtf8Strict(bytes);
    return !text || encodeUtf8Strict(*text) == std::optional<std::string>(bytes);
  };
  std::size_t accepted = 0;
  for (int a = 0; a < 256; ++a) {
    const std::string one(1, static_cast<char>(a));
    ASSERT_TRUE(decodesExactly(one)) << a;
    accepted += decodeUtf8Strict(one).has_value();
    for (int b = 0; b < 256; ++b) {
      const std::string two = one + static_cast<char>(b);
      ASSERT_TRUE(decodesExactly(two)) << a << " " << b;
      if (a < 0xE0) continue;
      for (int c = 0; c < 256; ++c) {
        ASSERT_TRUE(decodesExactly(two + static_cast<char>(c))) << a << " " << b << " " << c;
      }
      if (a < 0xF0) continue;
      for (const char* tail : {"\x80\x80", "\xBF\xBF", "\x7F\x80", "\x80\xC0"}) {
        ASSERT_TRUE(decodesExactly(two + tail)) << a << " " << b << " " << tail;
      }
    }
  }
  EXPECT_EQ(accepted, 128u);  // ASCII alone, of the single bytes
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    Text text;
    if (c < 0x10000) {
      text.push_back(static_cast<char16_t>(c));
    } else {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    ASSERT_EQ(decodeUtf8Strict(*encodeUtf8Strict(text)), std::optional<Text>(text))
        << static_cast<std::uint32_t>(c);
  }
}

TEST(Utf8Test, TheWellFormedLengthEndsBeforeTheFirstIllFormedSequence) {
  // Inputs past the decoder's 4096-byte pieces, with a sequence across a piece's end.
  const std::string longAscii(5000, 'a');
  const std::string across = std::string(4095, 'a') + "\xE2\x82\xAC" + std::string(10, 'b');
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0},
      {"abc", 3},
      {"ab\xC3", 2},
      {"a\xE2\x82\xAC"
       "b\xFF",
       5},
      {"\x80", 0},
      {longAscii, 5000},
      {longAscii + "\xC0\x80", 5000},
      {across, across.size()},
      {across + "\xED\xA0\x80", across.size()},
      {std::string(4094, 'a') + std::string(6, '\x80'), 4094},
  };
  for (const auto& [bytes, length] : cases) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(wellFormedUtf8Length(bytes), length);
  }
}

TEST(Utf8Test, StrictEncodingRefusesLoneSurrogatesAndLossyEncodingReplacesThem) {
  const Text paired = u"a\u00E9\u20AC\U0001F600";
  EXPECT_EQ(encodeUtf8Strict(paired),
            std::optional<std::string>("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_EQ(decodeUtf8Strict(*encodeUtf8Strict(paired)), std::optional<Text>(paired));

  const std::vector<Text> lone = {Text(1, char16_t{0xD800}), Text(1, char16_t{0xDC00}),
                                  Text{char16_t{0xDC00}, char16_t{0xD800}},
                                  Text{u'x', char16_t{0xD83D}}};
  for (const Text& text : lone) {
    SCOPED_TRACE(static_cast<int>(text.back()));
    EXPECT_EQ(encodeUtf8Strict(text), std::nullopt);
  }
  // U+FFFD is EF BF BD.
  EXPECT_EQ(encodeUtf8Lossy(Text{u'x', char16_t{0xD83D}, u'y'}), "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace platform
