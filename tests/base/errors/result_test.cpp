// Result and errnoText: a value or the text of what went wrong, and the one form of a
// failed system call's line.
#include "base/errors/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "base/errors/errno_text.h"

namespace qz {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return Error{"odd: " + std::to_string(n)};
  return n / 2;
}

TEST(ResultTest, HoldsTheValueOrTheError) {
  const Result<int> four = half(8);
  ASSERT_TRUE(four.ok());
  EXPECT_TRUE(static_cast<bool>(four));
  EXPECT_EQ(*four, 4);
  const Result<int> odd = half(7);
  EXPECT_FALSE(odd.ok());
  EXPECT_EQ(odd.error(), "odd: 7");

  // A value that only moves moves out.
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(3);
  std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 3);
}

TEST(ResultTest, AStatusIsSuccessOrTheError) {
  const Status fine;
  EXPECT_TRUE(fine.ok());
  EXPECT_EQ(fine.error(), "");
  const Status failed = Error{"cannot"};
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error(), "cannot");
  // An error whose text is empty is still an error.
  EXPECT_FALSE(Status(Error{""}).ok());
}

TEST(ErrnoTextTest, NamesWhatWasDoneThenTheSystemsWords) {
  EXPECT_EQ(errnoText("cannot open '/x'", ENOENT), "cannot open '/x': No such file or directory");
  EXPECT_EQ(errnoText("cannot write report to standard output", EPIPE),
            "cannot write report to standard output: Broken pipe");
}

}  // namespace
}  // namespace qz
