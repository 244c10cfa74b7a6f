// Which stored texts hand out a direct 8-bit form: ASCII without NUL does, nothing else.
#include "base/text/stored_text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(StoredTextTest, AnAsciiTextHandsOutItsBytesDirectly) {
  const StoredText path(u"/var/log/DiagnosticMessages");
  // Must be an ASSERT: building a std::string from a null pointer is undefined, so the test has to
  // stop here on failure.
  ASSERT_NE(path.directRomanCodePageBytes(), nullptr);
  EXPECT_EQ(std::string(path.directRomanCodePageBytes()), "/var/log/DiagnosticMessages");
  EXPECT_EQ(path.text(), u"/var/log/DiagnosticMessages");

  const StoredText empty(u"");
  // Empty text still yields a pointer, to a lone terminating NUL; null is kept for texts without a
  // direct form.
  ASSERT_NE(empty.directRomanCodePageBytes(), nullptr);
  EXPECT_EQ(std::string(empty.directRomanCodePageBytes()), "");
}

TEST(StoredTextTest, OtherTextsHaveNoDirectForm) {
  struct Case {
    const char* name;
    Text text;
  };
  // U+00E9 is byte 0x8E in the code page, yet gets null too: being encodable isn't enough. The NUL
  // case passes its length, 8, since otherwise the literal would end at "/tmp/a", plain ASCII.
  const Case cases[] = {
      {"a letter the code page can encode", u"/var/log/Diagnostic\u00E9"},
      {"a character of the code page's upper half", u"/tmp/\u201C"},
      {"a character outside the code page", u"/tmp/\u4E2D"},
      {"a character beyond the BMP", u"/tmp/\U0001F600"},
      {"a NUL, which a C string cannot carry", Text(u"/tmp/a\0b", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StoredText text(c.text);
    EXPECT_EQ(text.directRomanCodePageBytes(), nullptr);
    // Lacking a direct form loses nothing: the full text comes back, including the part after a
    // NUL.
    EXPECT_EQ(text.text(), c.text);
  }
}

}  // namespace
}  // namespace platform
