// What a tool says when its work throws: one line on standard error and status 1, whatever
// escaped, instead of an abort.
#include "tools/tool_voice.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

int fine(int argc, char**) { return argc; }
int outOfMemory(int, char**) { throw std::bad_alloc(); }
int libraryFailure(int, char**) { throw std::runtime_error("bad \x1b[2J state"); }
int anythingElse(int, char**) { throw 7; }

TEST(ToolVoiceTest, AnExceptionThatEscapesTheToolIsOneLineAndStatusOne) {
  const struct {
    int (*run)(int, char**);
    int status;
    const char* said;
  } cases[] = {
      {fine, 3, ""},
      {outOfMemory, 1, "vek-query: out of memory\n"},
      {libraryFailure, 1, "vek-query: unexpected error: bad \\x1B[2J state\n"},
      {anythingElse, 1, "vek-query: unexpected error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    ::testing::internal::CaptureStderr();
    const int status = vektools::runCatching("vek-query", c.run, 3, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(status, c.status);
  }
}

}  // namespace
