/*
 * Checks that a growing byte buffer keeps its contents while it enlarges and when it is moved. A
 * writer asks for free space, copies in no more than the free size and commits the count, which
 * adds those bytes to the contents. The append helper repeats these steps until its input is used
 * up, and both tests fill their buffers through it.
 */
#include "base/system/output_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace platform {
namespace {

// Appends `bytes` the way the launcher's drain does: into the free space, a piece at a time.
void append(OutputBytes& out, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    char* const space = out.freeSpace();
    ASSERT_NE(space, nullptr);
    const std::size_t piece = std::min(out.freeSize(), bytes.size() - done);
    std::memcpy(space, bytes.data() + done, piece);
    out.commit(piece);
    done += piece;
  }
}

TEST(OutputBytesTest, KeepsEveryByteAcrossManyEnlargements) {
  std::string written;
  for (int i = 0; written.size() < (std::size_t{20} << 20); ++i) {
    written += "line " + std::to_string(i) + '\n';
  }
  OutputBytes out;
  EXPECT_TRUE(out.empty());
  append(out, written.substr(0, 100));
  // The buffer already holds 100 bytes here, so enlarging has contents to preserve.
  append(out, written.substr(100));
  ASSERT_EQ(out.size(), written.size());
  EXPECT_TRUE(out.view() == written) << "the bytes differ from what was written";
  EXPECT_GE(out.capacity(), out.size());
  EXPECT_LE(out.capacity(), 2 * out.size());
}

TEST(OutputBytesTest, AMoveHandsOverTheBytesAndLeavesTheSourceEmpty) {
  OutputBytes first;
  append(first, "first output");
  OutputBytes second(std::move(first));
  EXPECT_EQ(second.view(), "first output");
  EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty

  OutputBytes third;
  append(third, "third");
  // The target already holds "third", which the assignment must drop, not append to.
  third = std::move(second);
  EXPECT_EQ(third.view(), "first output");
  append(third, ", and more");
  EXPECT_EQ(third.view(), "first output, and more");
}

}  // namespace
}  // namespace platform
