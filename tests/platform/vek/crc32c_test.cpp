// CRC-32C against published check values, continuation across any split, and the shift that
// joins the checksums of two parts.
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

TEST(Crc32cTest, TheShiftJoinsTheChecksumsOfTwoParts) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 131) ^ (i >> 7));
  const std::string_view view(bytes);
  // Splits at both ends, inside an eight-byte word, at a page and past 64 KiB.
  for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4096},
                                  std::size_t{65537}, bytes.size() - 1, bytes.size()}) {
    const std::string_view first = view.substr(0, split);
    const std::string_view second = view.substr(split);
    EXPECT_EQ(crc32cShift(crc32c(first), second.size()) ^ crc32c(second), crc32c(view)) << split;
  }
  EXPECT_EQ(crc32cShift(0x12345678, 0), 0x12345678u) << "a shift over nothing changes nothing";
  EXPECT_EQ(crc32cShift(0, std::uint64_t{1} << 40), 0u);
  // Shifts add up: over 2^40 bytes at once as over 2^39 bytes twice.
  EXPECT_EQ(crc32cShift(0xDEADBEEF, std::uint64_t{1} << 40),
            crc32cShift(crc32cShift(0xDEADBEEF, std::uint64_t{1} << 39), std::uint64_t{1} << 39));
}

}  // namespace
}  // namespace vek
