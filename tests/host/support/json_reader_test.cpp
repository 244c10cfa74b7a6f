// The strict reader that the host's tests trust to tell well-formed JSON from the rest.
#include "tests/host/support/json_reader.h"

#include <gtest/gtest.h>

namespace qztest {
namespace {

// Each text is fed to parseJson, first malformed ones that must yield nothing, then one valid
// object whose kept parts are read back, so a reader that is too lax or too strict fails.
TEST(JsonReaderTest, RejectsWhatIsNotExactlyOneJsonValue) {
  const std::vector<std::string> malformed = {
      "",          "{",     "{\"a\":1,}", "[1,]",  "{'a':1}",  "{\"a\" 1}",    "01",
      "1.",        ".5",    "1e",         "+1",    "nan",      "\"\x01\"",     "\"\\x\"",
      "\"\\u12\"", "\"abc", "{} {}",      "[1] x", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"",
      "tru",       "[1 2]", "{\"a\":}",
  };
  for (const std::string& text : malformed) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseJson(text).has_value());
  }
}

TEST(JsonReaderTest, ReadsValuesMembersInOrderAndEscapedCodeUnits) {
  const std::optional<JsonValue> v =
      parseJson(" {\"b\": [1, -0.5e+3, true, null], \"a\": \"x\\ud800\\n\xC3\xA9\"} ");
  ASSERT_TRUE(v.has_value());
  ASSERT_EQ(v->members.size(), 2U);
  EXPECT_EQ(v->members[0].name, u"b");
  const JsonValue& list = v->members[0].value;
  ASSERT_EQ(list.elements.size(), 4U);
  EXPECT_EQ(list.elements[1].number, "-0.5e+3");
  EXPECT_TRUE(list.elements[2].boolean);
  EXPECT_EQ(list.elements[3].kind, JsonValue::Kind::kNull);
  // The escaped surrogate survives alone, while the same code point as raw bytes ED A0 80 is
  // rejected above. The raw bytes C3 A9 become one unit, U+00E9, so the string has four units.
  EXPECT_EQ(v->member(u"a")->string, (std::u16string{u'x', char16_t{0xD800}, u'\n', u'\u00e9'}));
  EXPECT_EQ(v->member(u"c"), nullptr);
}

}  // namespace
}  // namespace qztest
