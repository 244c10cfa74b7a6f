// Checksums of ranges found from kept suffixes agree with checksumming the bytes themselves,
// for ranges of every length and alignment, as a backward walk asks for them.
#include "platform/vek/range_checksums.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/vek/crc32c.h"
#include "tests/support/temp_dir.h"

namespace vek {
namespace {

class RangeChecksumsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(99);
    bytes_.resize(300000);
    for (char& c : bytes_) c = static_cast<char>(random());
    fd_ = open(temp_.writeFile("data", bytes_).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
  }
  std::uint32_t checksumOf(std::uint64_t start, std::uint64_t end) const {
    return crc32c(std::string_view(bytes_).substr(start, end - start));
  }

  qztest::TempDir temp_;
  std::string bytes_;
  int fd_ = -1;
};

TEST_F(RangeChecksumsTest, AgreesWithTheBytesForRangesAsABackwardWalkAsksForThem) {
  RangeChecksums checksums(fd_);
  std::mt19937 random(5);
  // Ends that never grow, with starts up to 100 KiB below them: a range may cross many kept
  // steps, none, or begin and end between the same two.
  for (std::uint64_t end = bytes_.size(); end > 1000; end -= 1 + random() % 997) {
    const std::uint64_t start = end - 1 - random() % std::min<std::uint64_t>(end - 1, 100000);
    const std::uint32_t right = checksumOf(start, end);
    ASSERT_EQ(checksums.matches(start, end, right), true) << start << ", " << end;
    ASSERT_EQ(checksums.matches(start, end, right ^ 0x100), false) << start << ", " << end;
  }
}

TEST_F(RangeChecksumsTest, StartsAfreshWhenAnEndLiesAboveOrFarBelowWhatIsKept) {
  RangeChecksums checksums(fd_);
  const std::pair<std::uint64_t, std::uint64_t> ranges[] = {
      {200000, 200100}, {250000, 290000}, {10, 20}, {100, 299999}, {0, bytes_.size()}};
  for (const auto& [start, end] : ranges) {
    EXPECT_EQ(checksums.matches(start, end, checksumOf(start, end)), true) << start << ", " << end;
  }
}

TEST_F(RangeChecksumsTest, GivesNothingForBytesPastTheEndOfTheFile) {
  RangeChecksums checksums(fd_);
  EXPECT_EQ(checksums.matches(bytes_.size() - 10, bytes_.size() + 10, 0), std::nullopt);
}

}  // namespace
}  // namespace vek
