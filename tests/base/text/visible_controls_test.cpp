// Control characters in the text format: each one escaped, in every context, except the few
// that a body or a line keeps.
#include "base/text/visible_controls.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text/utf8_output.h"

namespace platform {
namespace {

std::string utf8Of(char32_t c) {
  std::string out;
  qz::appendUtf8(out, c);
  return out;
}

std::string hex2(unsigned v) {
  constexpr char kHex[] = "0123456789abcdef";
  return {kHex[v >> 4], kHex[v & 0xF]};
}

// Every code point from U+0000 to U+00FF alone: C0 and DEL as \xHH, C1 as \u00HH, the rest
// as it stands; tab stays everywhere, line feed only in a body.
TEST(VisibleControlsTest, EachCodePointBelowU0100AloneIsEscapedOrKept) {
  for (char32_t c = 0; c <= 0xFF; ++c) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    const std::string alone = utf8Of(c);
    std::string escaped = alone;
    if (c < 0x20 || c == 0x7F) escaped = "\\x" + hex2(c);
    if (c >= 0x80 && c <= 0x9F) escaped = "\\u00" + hex2(c);
    const std::string inBody = (c == u'\t' || c == u'\n') ? alone : escaped;
    const std::string inLine = c == u'\t' ? alone : escaped;
    EXPECT_EQ(visibleText(alone, ControlContext::kBody), inBody);
    EXPECT_EQ(visibleText(alone, ControlContext::kLine), inLine);
  }
}

// The same code points inside a longer text, at every place of the blocks of sixteen bytes
// the scan takes, with a two-byte character beside them that is no C1 control (C2 A9).
TEST(VisibleControlsTest, EachCodePointBelowU0100AnywhereInALongTextIsEscapedOrKept) {
  const std::string before = "\xC2\xA9 copyright, line one of a longer text";
  const std::string after = " and the rest of it, \xC3\xA9t\xC3\xA9 as well";
  for (char32_t c = 0; c <= 0xFF; ++c) {
    const std::string alone = utf8Of(c);
    std::string escaped = alone;
    if (c < 0x20 || c == 0x7F) escaped = "\\x" + hex2(c);
    if (c >= 0x80 && c <= 0x9F) escaped = "\\u00" + hex2(c);
    const std::string inBody = (c == u'\t' || c == u'\n') ? alone : escaped;
    for (std::size_t at = 0; at <= 34; ++at) {
      if (at == 1) continue;  // inside the two-byte character
      SCOPED_TRACE(std::to_string(static_cast<unsigned>(c)) + " at " + std::to_string(at));
      const std::string head = before.substr(0, at);
      EXPECT_EQ(visibleText(head + alone + after, ControlContext::kBody), head + inBody + after);
    }
  }
}

TEST(VisibleControlsTest, HostileTextsAreShownNotObeyed) {
  struct Case {
    const char* name;
    std::string text;
    std::string body;
    std::string line;
  } cases[] = {
      {"a colour sequence", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"a window title", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\\x1b]0;owned\\x07"},
      {"clear screen and home", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H", "\\x1b[2J\\x1b[H"},
      {"backspaces over a word", "safe\b\b\b\bevil", "safe\\x08\\x08\\x08\\x08evil",
       "safe\\x08\\x08\\x08\\x08evil"},
      {"a NUL byte", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      // U+009B: the one-character CSI, C2 9B in UTF-8.
      {"the C1 CSI",
       "\xC2\x9B"
       "31mred",
       "\\u009b31mred", "\\u009b31mred"},
      // U+0085: next line, C1 too.
      {"the C1 next line",
       "a\xC2\x85"
       "b",
       "a\\u0085b", "a\\u0085b"},
      {"CR LF line ends", "one\r\ntwo\r\n", "one\r\ntwo\r\n", "one\\x0d\\x0atwo\\x0d\\x0a"},
      {"a lone CR that would overwrite the line", "shown\rhidden", "shown\\x0dhidden",
       "shown\\x0dhidden"},
      {"CR CR LF", "a\r\r\n", "a\\x0d\r\n", "a\\x0d\\x0d\\x0a"},
      {"a CR at the very end", "a\r", "a\\x0d", "a\\x0d"},
      {"a forged section", "x\n=== Mail Log ===\nSource: /var/log/mail.log",
       "x\n=== Mail Log ===\nSource: /var/log/mail.log",
       "x\\x0a=== Mail Log ===\\x0aSource: /var/log/mail.log"},
      {"tabs stay", "a\tb", "a\tb", "a\tb"},
      // U+00A0 (C2 A0), U+00E9 (C3 A9), U+4E2D (E4 B8 AD), U+1F600 (F0 9F 98 80): no controls.
      {"characters that are no controls", "\xC2\xA0\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
       "\xC2\xA0\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
       "\xC2\xA0\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"nothing", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visibleText(c.text, ControlContext::kBody), c.body);
    EXPECT_EQ(visibleText(c.text, ControlContext::kLine), c.line);
  }
}

// A file name may hold any bytes: those that are no part of a well-formed character are
// shown as \xHH, then controls as in a line.
TEST(VisibleControlsTest, ANameOfAnyBytesIsShownWithItsStrayBytesEscaped) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"plain", "/srv/reports/latest.json", "/srv/reports/latest.json"},
      {"a lone 0x9B, CSI to an 8-bit terminal", "\x9b[31m", "\\x9b[31m"},
      {"U+009B as UTF-8", "\xC2\x9B[31m", "\\u009b[31m"},
      {"ESC and a line feed", "a\x1b[2J\nb", "a\\x1b[2J\\x0ab"},
      {"Latin-1 bytes", "caf\xe9", "caf\\xe9"},
      {"UTF-8 kept", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"an overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
      {"a surrogate's three bytes", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"a character cut short", "x\xE2\x82", "x\\xe2\\x82"},
      {"a lead byte then ASCII", "\xE2(", "\\xe2("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visibleName(c.bytes), c.shown);
  }
}

// A reader's own line break for each line feed, with strays and controls escaped either side:
// a message of several lines indented under its first.
TEST(VisibleControlsTest, EachLineFeedOfBytesBecomesTheGivenLineBreak) {
  std::string out = "prefix: ";
  appendVisibleBytes(out, "one\n\x1b[2Jtwo\xff\n\nthree\r\n", "\n        ");
  EXPECT_EQ(out, "prefix: one\n        \\x1b[2Jtwo\\xff\n        \n        three\\x0d\n        ");
}

// A body whose lines open with a mark: the escapes are those of appendVisible, and a line
// opens after each line feed that more text follows, never after a CR, a lone one escaped.
TEST(VisibleControlsTest, ABodyOpensALineAfterEachOfItsLineFeedsOnly) {
  const struct {
    std::string_view body;
    std::string shown;
  } cases[] = {
      {"one\ntwo\n", "one\n#two\n"},
      {"\n\nx", "\n#\n#x"},
      {"a\r\nb\rc\x1b[2K\u0085\n\x0b", "a\r\n#b\\x0dc\\x1b[2K\\u0085\n#\\x0b"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::string out;
    appendVisibleBody(out, c.body, [](std::string& line) { line += '#'; });
    EXPECT_EQ(out, c.shown);
    std::string marksRemoved = out;
    std::erase(marksRemoved, '#');
    EXPECT_EQ(marksRemoved, visibleText(c.body, ControlContext::kBody));
  }
}

}  // namespace
}  // namespace platform
