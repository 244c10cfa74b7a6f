// Runs of plain ASCII: where a run ends, wherever the first other unit stands in the blocks
// of eight the scan takes, and what it writes.
#include "base/text/plain_ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// A text of `length` printable units ("abc...", digits and punctuation in turn).
std::u16string plainText(std::size_t length) {
  std::u16string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char16_t>(u'!' + (i * 7) % 94);
  return text;
}

std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST(PlainAsciiTest, ARunEndsAtTheFirstUnitThatIsNotPlainWhereverItStands) {
  constexpr PlainAscii kJson{{'"', '\\'}, 2};
  const struct {
    const char* name;
    char16_t unit;
    const PlainAscii& plain;
  } stops[] = {
      {"a line feed", u'\n', kPrintableAscii},
      {"a NUL", u'\0', kPrintableAscii},
      {"the last control", 0x1F, kPrintableAscii},
      {"DEL", 0x7F, kPrintableAscii},
      {"a C1 control", 0x85, kPrintableAscii},
      {"a Latin-1 letter", u'\u00E9', kPrintableAscii},
      {"a high surrogate", 0xD83D, kPrintableAscii},
      {"a unit above 0x7F00", 0xFF20, kPrintableAscii},
      {"an excluded quote", u'"', kJson},
      {"an excluded backslash", u'\\', kJson},
  };
  for (const auto& stop : stops) {
    for (std::size_t at = 0; at <= 20; ++at) {
      SCOPED_TRACE(std::string(stop.name) + " at " + std::to_string(at));
      std::u16string text = plainText(28);
      text[at] = stop.unit;
      std::string out = "before:";
      EXPECT_EQ(appendPlainAscii(out, text, stop.plain), at);
      EXPECT_EQ(out, "before:" + narrow(std::u16string_view(text).substr(0, at)));
    }
  }
}

TEST(PlainAsciiTest, APlainTextIsOneRunAndTheExcludedOnlyStopWhereNamed) {
  for (std::size_t length = 0; length <= 40; ++length) {
    SCOPED_TRACE(length);
    const std::u16string text = plainText(length);
    std::string out;
    EXPECT_EQ(appendPlainAscii(out, text, kPrintableAscii), length);
    EXPECT_EQ(out, narrow(text));
  }
  // A run longer than the writer's buffer of bytes.
  const std::u16string longText = plainText(5000);
  std::string out;
  EXPECT_EQ(appendPlainAscii(out, longText, kPrintableAscii), longText.size());
  EXPECT_EQ(out, narrow(longText));
  // Quote and backslash are printable ASCII unless excluded.
  const std::u16string quoted = u"say \"a\\b\" twice, \"a\\b\"";
  out.clear();
  EXPECT_EQ(appendPlainAscii(out, quoted, kPrintableAscii), quoted.size());
  constexpr PlainAscii kBackslash{{'\\'}, 1};
  out.clear();
  EXPECT_EQ(appendPlainAscii(out, quoted, kBackslash), quoted.find(u'\\'));
  EXPECT_EQ(out, "say \"a");
}

}  // namespace
}  // namespace platform
