// Command-line bytes in messages: printable ASCII (the backslash too) as it is, every other
// byte as \xHH.
#include "base/options/visible_text.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qz::cli {
namespace {

TEST(VisibleTextTest, EveryByteValue) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string input(1, static_cast<char>(byte));
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    const bool printable = byte >= 0x20 && byte <= 0x7E;
    const std::string expected = printable ? input : escaped;
    EXPECT_EQ(visibleText(input), expected);
  }
}

TEST(VisibleTextTest, QuotedText) {
  EXPECT_EQ(quotedText(""), "''");
  EXPECT_EQ(quotedText("a b\tc\\x41"), "'a b\\x09c\\x41'");
  EXPECT_EQ(quotedText(std::string("x\0y", 3)), "'x\\x00y'");
}

}  // namespace
}  // namespace qz::cli
