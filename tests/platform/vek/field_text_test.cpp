// The tools' line form of messages: parsing with escapes, its errors, and a round trip of
// every byte but NUL.
#include "platform/vek/field_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vek {
namespace {

// In these C++ literals "\t" is a real tab, which separates fields, while "\\t" is a backslash and
// a t, which the parser turns into a tab inside a value. A repeated key gives both fields, and an
// empty line is a valid message without fields.
TEST(FieldTextTest, ALineGivesItsFieldsWithEscapesResolved) {
  const std::pair<const char*, Message> cases[] = {
      {"", {}},
      {"Message=hello", {{"Message", "hello"}}},
      {"Sender=kernel\tPID=0\tMessage=ok", {{"Sender", "kernel"}, {"PID", "0"}, {"Message", "ok"}}},
      {"Message=a\\tb\\nc\\\\d", {{"Message", "a\tb\nc\\d"}}},
      {"K=\\x41\\xff\\xFF", {{"K", "A\xff\xff"}}},
      {"Empty=", {{"Empty", ""}}},
      {"K=a=b", {{"K", "a=b"}}},      // the key ends at the first '='
      {"a\\x3Db=c", {{"a=b", "c"}}},  // an escaped '=' stays in the key
      {"K=1\tK=2", {{"K", "1"}, {"K", "2"}}},
  };
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    const qz::Result<Message> message = parseMessageLine(line);
    // Stops the test before the dereference below, which needs a parsed message.
    ASSERT_TRUE(message.ok()) << message.error();
    EXPECT_EQ(*message, expected);
  }
}

// A quoted field is cut after 64 bytes, its '=' included: "=" and 4096 v's are shown as "=" and 63
// v's, then "...". The escape \x needs two hex digits, so "\x4" is refused like "\xZZ".
TEST(FieldTextTest, ABadLineSaysWhatIsWrong) {
  const std::pair<std::string, std::string> cases[] = {
      {"no equals sign", "field \"no equals sign\" has no '='"},
      {std::string(64, 'x'), "field \"" + std::string(64, 'x') + "\" has no '='"},
      // A field of any length is named by its first 64 bytes.
      {std::string(65, 'x'), "field \"" + std::string(64, 'x') + "...\" has no '='"},
      {"=" + std::string(4096, 'v'), "field \"=" + std::string(63, 'v') + "...\" has no key"},
      {"=value", "field \"=value\" has no key"},
      {"A=1\t\tB=2", "field \"\" has no '='"},
      {"K=\\q", "bad escape \"\\q\""},
      {"K=trailing\\", "bad escape \"\\\""},
      {"K=\\x4", "bad escape \"\\x\""},
      {"K=\\xZZ", "bad escape \"\\x\""},
      {"K=\\x00", "\\x00: a field cannot hold a NUL byte"},
  };
  for (const auto& [line, reason] : cases) {
    SCOPED_TRACE(line);
    const qz::Result<Message> message = parseMessageLine(line);
    EXPECT_FALSE(message.ok());
    // EXPECT_FALSE does not stop the test, so error() is asked for only when there is one.
    EXPECT_EQ(message.ok() ? "" : message.error(), reason);
  }
}

TEST(FieldTextTest, EveryByteButNulSurvivesARoundTrip) {
  std::string bytes;
  for (int byte = 1; byte < 0x100; ++byte) bytes += static_cast<char>(byte);
  // Every byte stands in a key as well as in a value, so '=' has to be escaped in keys too.
  const Message message = {{bytes, bytes}, {"=", "="}, {"Message", ""}};
  const std::string line = formatMessageLine(message);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // Three fields need two separators. The tabs inside the first key and value must be escaped, or
  // the count would be 4.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2);
  const qz::Result<Message> parsed = parseMessageLine(line);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(*parsed, message);
}

TEST(FieldTextTest, ACommandLineFieldIsTakenLiterally) {
  // The backslash and the t stay two characters, and only the first '=' splits.
  EXPECT_EQ(*parsePlainField("Message=a\\tb=c"), Field("Message", "a\\tb=c"));
  EXPECT_EQ(*parsePlainField("Message="), Field("Message", ""));
  EXPECT_FALSE(parsePlainField("Message").ok());
  EXPECT_EQ(parsePlainField("Message").error(), "field \"Message\" has no '='");
  EXPECT_FALSE(parsePlainField("=x").ok());
}

}  // namespace
}  // namespace vek
