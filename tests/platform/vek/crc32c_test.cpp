// CRC-32C against published check values, and continuation across any split.
#include "platform/vek/crc32c.h"

#include <gtest/gtest.h>

#include <string>

namespace vek {
namespace {

TEST(Crc32cTest, MatchesTheKnownCheckValues) {
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"", 0x00000000},
      {"123456789", 0xE3069283},  // the standard check input
      {std::string(32, '\0'), 0x8A9136AA},
      {std::string(32, '\xFF'), 0x62A8AB43},
      {"The quick brown fox jumps over the lazy dog", 0x22620404},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(crc32c(input), expected);
    EXPECT_EQ(detail::crc32cTables(input), expected) << "the portable code";
  }
}

TEST(Crc32cTest, ContinuesAcrossEverySplit) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7 + 3);
  const std::uint32_t whole = crc32c(bytes);
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    const std::string_view view(bytes);
    ASSERT_EQ(crc32c(view.substr(split), crc32c(view.substr(0, split))), whole) << split;
    ASSERT_EQ(detail::crc32cTables(view.substr(split), detail::crc32cTables(view.substr(0, split))),
              whole)
        << split;
  }
}

}  // namespace
}  // namespace vek
