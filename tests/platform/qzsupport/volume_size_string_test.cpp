// volumeSizeString: bytes below 1000, then decimal units with one rounded digit; nothing
// for a negative count or a value that is not an integer.
#include "platform/qzsupport/volume_size_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qz {
namespace {

// Tables of counts and expected texts are run through volumeSizeString by one shared loop. Each
// count is a Number built from an explicitly typed value, because the result depends on whether
// the type is an integer as well as on the value; an expected nullopt means that no text may be
// given.
struct Case {
  const char* name;
  Number count;
  std::optional<platform::Text> expected;
};

void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The name identifies the failing row, as every row fails at the same line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(volumeSizeString(c.count), c.expected);
  }
}

TEST(VolumeSizeStringTest, CountsBelowAThousandAreBytes) {
  expectCases({
      {"zero", Number(std::uint64_t{0}), u"0 bytes"},
      {"one", Number(std::uint64_t{1}), u"1 byte"},
      {"two", Number(std::uint64_t{2}), u"2 bytes"},
      {"largest", Number(std::uint64_t{999}), u"999 bytes"},
  });
}

TEST(VolumeSizeStringTest, LargerCountsRoundHalfUpToOneDigit) {
  // The digit is rounded before the unit is settled: 999950 is 999.95 KB, which rounds to 1000.0
  // and so becomes 1.0 MB. Rounding must happen once, from the full count: 999,949,999,999 rounded
  // at each step would become 999,950.0 MB and then 1.0 TB instead of 999.9 GB.
  expectCases({
      {"one thousand", Number(std::uint64_t{1000}), u"1.0 KB"},
      {"just below half a tenth", Number(std::uint64_t{1049}), u"1.0 KB"},
      {"half a tenth rounds up", Number(std::uint64_t{1050}), u"1.1 KB"},
      {"5120", Number(std::uint64_t{5120}), u"5.1 KB"},
      {"stays in KB", Number(std::uint64_t{999949}), u"999.9 KB"},
      {"rounds up into the next unit", Number(std::uint64_t{999950}), u"1.0 MB"},
      {"one million", Number(std::uint64_t{1000000}), u"1.0 MB"},
      {"2^32", Number(std::uint64_t{4294967296}), u"4.3 GB"},
      {"just below 1 TB", Number(std::uint64_t{999'949'999'999}), u"999.9 GB"},
      {"rounds up to 1 TB", Number(std::uint64_t{999'950'000'000}), u"1.0 TB"},
      {"one exabyte", Number(std::uint64_t{1'000'000'000'000'000'000}), u"1.0 EB"},
      {"largest count", Number(std::numeric_limits<std::uint64_t>::max()), u"18.4 EB"},
  });
}

TEST(VolumeSizeStringTest, EveryIntegerWidthGivesTheSameText) {
  // Each width has to be read by its own type; 65535 taken as a signed 16-bit value would be -1
  // and give nothing.
  expectCases({
      {"int8", Number(std::int8_t{127}), u"127 bytes"},
      {"uint8", Number(std::uint8_t{1}), u"1 byte"},
      {"int16", Number(std::int16_t{1050}), u"1.1 KB"},
      {"uint16", Number(std::uint16_t{65535}), u"65.5 KB"},
      {"int32", Number(std::int32_t{131072}), u"131.1 KB"},
      {"uint32", Number(std::uint32_t{4294967295U}), u"4.3 GB"},
      {"int64", Number(std::int64_t{524288}), u"524.3 KB"},
      {"int64 max", Number(std::numeric_limits<std::int64_t>::max()), u"9.2 EB"},
      {"signed zero", Number(std::int32_t{0}), u"0 bytes"},
  });
}

TEST(VolumeSizeStringTest, NegativeCountsAndFloatingPointGiveNothing) {
  // Floating-point counts are refused for their type, even when whole: 5120.0 gives nothing, while
  // the integer 5120 gives 5.1 KB. The minimum of int32 matters because its negation does not fit
  // the same width.
  expectCases({
      {"int8 -1", Number(std::int8_t{-1}), std::nullopt},
      {"int16 -1000", Number(std::int16_t{-1000}), std::nullopt},
      {"int32 min", Number(std::numeric_limits<std::int32_t>::min()), std::nullopt},
      {"int64 -1", Number(std::int64_t{-1}), std::nullopt},
      {"float", Number(1024.0F), std::nullopt},
      {"float zero", Number(0.0F), std::nullopt},
      {"double", Number(5120.0), std::nullopt},
  });
}

}  // namespace
}  // namespace qz
