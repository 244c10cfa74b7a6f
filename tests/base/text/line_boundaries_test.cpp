// Line boundaries: LF, a lone CR and a CR LF pair each end a line; nothing else does.
#include "base/text/line_boundaries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

struct LineCase {
  const char* name;
  std::string text;
  std::size_t start;
  LineRange expected;
};

TEST(LineBoundariesTest, FindsTheLineStartingAtAPosition) {
  const std::vector<LineCase> cases = {
      {"empty text", "", 0, {0, 0, 0}},
      {"no terminator", "abc", 0, {0, 3, 3}},
      {"LF", "ab\ncd", 0, {0, 2, 3}},
      {"lone CR", "ab\rcd", 0, {0, 2, 3}},
      {"CR LF is one terminator", "ab\r\ncd", 0, {0, 2, 4}},
      {"LF CR is two", "\n\r", 0, {0, 0, 1}},
      {"the CR after an LF", "\n\r", 1, {1, 1, 2}},
      {"CR at the very end", "ab\r", 0, {0, 2, 3}},
      {"CR CR LF: a lone CR first", "\r\r\n", 0, {0, 0, 1}},
      {"then the pair", "\r\r\n", 1, {1, 1, 3}},
      {"start at the end", "ab\n", 3, {3, 3, 3}},
      {"start inside a line", "abc\ndef", 1, {1, 3, 4}},
      {"vertical tab, form feed and NUL end nothing", std::string("a\v\f\0b", 5), 0, {0, 5, 5}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lineStartingAt(std::string_view(c.text), c.start), c.expected);
  }
}

TEST(LineBoundariesTest, TextAndBytesHaveTheSameLines) {
  // U+2028 LINE SEPARATOR and U+0085 NEXT LINE are no terminators here.
  const std::u16string text = u"a\u2028b\r\nc\u0085d\re\n";
  std::vector<std::size_t> ends;
  for (std::size_t start = 0; start < text.size();) {
    const LineRange line = lineStartingAt(std::u16string_view(text), start);
    ends.push_back(line.end);
    start = line.end;
  }
  EXPECT_EQ(ends, (std::vector<std::size_t>{5, 9, 11}));
}

// Bytes are searched eight at a time; each terminator, at every offset from a word's start,
// among bytes that differ from LF or CR by one bit, ends the line where the text's does.
TEST(LineBoundariesTest, LongByteLinesEndAtTheirFirstTerminatorWhereverItStands) {
  const std::string filler = "\x0B\x0C\x0E\x8A\x8D\x08\x00\x1A\x2Dxyz\xFF\x09\x05\x4A";
  for (const std::string terminator : {"\n", "\r", "\r\n"}) {
    for (std::size_t at = 0; at < 24; ++at) {
      for (std::size_t start = 0; start < 3 && start <= at; ++start) {
        std::string bytes;
        for (std::size_t i = 0; i < at; ++i) bytes += filler[i % filler.size()];
        bytes += terminator + filler;
        SCOPED_TRACE("terminator at " + std::to_string(at) + ", line from " +
                     std::to_string(start));
        const std::u16string text(bytes.begin(), bytes.end());
        const LineRange expected = lineStartingAt(std::u16string_view(text), start);
        EXPECT_EQ(expected, (LineRange{start, at, at + terminator.size()}));
        EXPECT_EQ(lineStartingAt(std::string_view(bytes), start), expected);
      }
    }
  }
  const std::string noTerminator(40, '\x8A');
  EXPECT_EQ(lineStartingAt(std::string_view(noTerminator), 5), (LineRange{5, 40, 40}));
}

}  // namespace
}  // namespace platform
