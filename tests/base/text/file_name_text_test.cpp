// File names as text: every byte string comes back as it was, and a valid UTF-8 name reads
// as itself.
#include "base/text/file_name_text.h"

#include <gtest/gtest.h>

#include <random>

namespace platform {
namespace {

TEST(FileNameTextTest, KeepsBytesThatAreNotUtf8AsEscapes) {
  const std::pair<std::string, Text> cases[] = {
      {"", u""},
      {"plain.log", u"plain.log"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\u00E9 \U0001F600"},
      {"\xA5", u"\xDCA5"},
      {"caf\xE9.panic", u"caf\xDCE9.panic"},
      {"\xC3", u"\xDCC3"},                      // a sequence cut short
      {"\xC0\xAF", u"\xDCC0\xDCAF"},            // an overlong form
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},  // an encoded surrogate
      {"\x80\xFF", u"\xDC80\xDCFF"},
      {"\xE2\x82\xAC\xE2\x82", u"\u20AC\xDCE2\xDC82"},  // valid, then a cut sequence
  };
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(decodeFileName(bytes), text);
    EXPECT_EQ(encodeFileName(text), bytes);
  }
}

TEST(FileNameTextTest, EveryByteStringRoundTrips) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 40, '\0');
    // Mostly bytes from 0x80 up, where UTF-8 can fail, with some ASCII between.
    for (char& c : bytes)
      c = static_cast<char>(random() % 3 == 0 ? 'a' + random() % 26 : 0x80 + random() % 128);
    ASSERT_EQ(encodeFileName(decodeFileName(bytes)), bytes) << round;
  }
}

TEST(FileNameTextTest, ALoneSurrogateThatStandsForNoByteNamesNoFile) {
  for (const Text& text :
       {Text(u"a\xD800"), Text(u"\xDC7F"), Text(u"\xDD00") + u"b", Text(u"\xDBFF")}) {
    EXPECT_EQ(encodeFileName(text), std::nullopt);
  }
}

}  // namespace
}  // namespace platform
