// The one JSON string escaper under both policies: what JSON forbids is escaped under each,
// what acts on a terminal only under the store tools' policy, the rest copied byte for byte.
#include "base/text/json_string.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(JsonStringTest, EachPolicyEscapesItsOwnSet) {
  struct Case {
    const char* what;
    std::string_view utf8;
    std::string report;    // under kReportJsonEscapes
    std::string messages;  // under kMessageJsonEscapes
  } cases[] = {
      {"plain text and other scripts", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x99\x82",
       "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x99\x82", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x99\x82"},
      {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c", "a\\\"b\\\\c"},
      {"line feed and tab, short in both", "a\nb\tc", "a\\nb\\tc", "a\\nb\\tc"},
      {"the other short forms", "\b\f\r", "\\b\\f\\r", "\\u0008\\u000c\\u000d"},
      {"other C0 controls", std::string_view("\x00\x01\x1B\x1F", 4), "\\u0000\\u0001\\u001b\\u001f",
       "\\u0000\\u0001\\u001b\\u001f"},
      {"DEL", "a\x7F", "a\x7F", "a\\u007f"},
      {"C1 controls", "\xC2\x80\xC2\x9B\xC2\x9F", "\xC2\x80\xC2\x9B\xC2\x9F",
       "\\u0080\\u009b\\u009f"},
      {"the first character after C1", "\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
      {"the two separators", "\xE2\x80\xA8|\xE2\x80\xA9", "\xE2\x80\xA8|\xE2\x80\xA9",
       "\\u2028|\\u2029"},
      {"their neighbours", "\xE2\x80\xA7\xE2\x80\xAA", "\xE2\x80\xA7\xE2\x80\xAA",
       "\xE2\x80\xA7\xE2\x80\xAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string report = "[";
    appendJsonEscapedUtf8(report, c.utf8, kReportJsonEscapes);
    EXPECT_EQ(report, "[" + c.report);
    std::string messages;
    appendJsonEscapedUtf8(messages, c.utf8, kMessageJsonEscapes);
    EXPECT_EQ(messages, c.messages);
  }
}

TEST(JsonStringTest, ALoneSurrogateIsEscapedAsItsCodeUnit) {
  for (const JsonEscapePolicy& policy : {kReportJsonEscapes, kMessageJsonEscapes}) {
    std::string out;
    appendJsonEscape(out, 0xDC80, policy);
    appendJsonEscape(out, 0xD83D, policy);
    EXPECT_EQ(out, "\\udc80\\ud83d");
  }
}

}  // namespace
}  // namespace platform
