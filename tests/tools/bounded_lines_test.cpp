// Reading lines with a bound: every byte but the line feed is part of a line, a last line
// may lack its line feed, and a line past the bound (or a stream that never ends a line)
// stops the reading without holding more than the bound.
#include "tools/bounded_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using vektools::BoundedLines;
using vektools::LineRead;

using Reads = std::vector<std::pair<LineRead, std::string>>;

// Every read of `path` up to and including the first that is not a line.
Reads readAll(const std::string& path, std::size_t maxLength) {
  std::FILE* file = std::fopen(path.c_str(), "re");
  EXPECT_NE(file, nullptr) << path;
  if (file == nullptr) return {};
  BoundedLines lines(file, maxLength);
  Reads reads;
  std::string line;
  for (LineRead read = LineRead::kLine; read == LineRead::kLine && reads.size() < 100;) {
    read = lines.next(line);
    reads.emplace_back(read, line);
  }
  EXPECT_FALSE(lines.failed());
  std::fclose(file);
  return reads;
}

TEST(BoundedLinesTest, GivesEachLineAndStopsAtTheFirstPastTheBound) {
  const std::string big(200'000, 'b');  // several buffers' worth
  struct Case {
    const char* name;
    std::string input;
    std::size_t maxLength;
    Reads reads;
  };
  const Case cases[] = {
      {"nothing", "", 8, {{LineRead::kEnd, ""}}},
      {"lines, an empty one among them",
       "one\n\ntwo\n",
       8,
       {{LineRead::kLine, "one"},
        {LineRead::kLine, ""},
        {LineRead::kLine, "two"},
        {LineRead::kEnd, ""}}},
      {"a last line without its line feed",
       "one\nlast",
       8,
       {{LineRead::kLine, "one"}, {LineRead::kLine, "last"}, {LineRead::kEnd, ""}}},
      {"NUL and CR bytes are part of a line",
       std::string("a\0b\r\n", 5),
       8,
       {{LineRead::kLine, std::string("a\0b\r", 4)}, {LineRead::kEnd, ""}}},
      {"a line of exactly the bound",
       "12345678\nx\n",
       8,
       {{LineRead::kLine, "12345678"}, {LineRead::kLine, "x"}, {LineRead::kEnd, ""}}},
      {"one byte past the bound, and nothing after it is read",
       "ok\n123456789\nnever\n",
       8,
       {{LineRead::kLine, "ok"}, {LineRead::kTooLong, ""}}},
      {"a last line past the bound",
       "ok\n123456789",
       8,
       {{LineRead::kLine, "ok"}, {LineRead::kTooLong, ""}}},
      {"a line across buffers",
       big + "\n" + big,
       big.size(),
       {{LineRead::kLine, big}, {LineRead::kLine, big}, {LineRead::kEnd, ""}}},
      {"a line across buffers, one past the bound",
       big + "\n",
       big.size() - 1,
       {{LineRead::kTooLong, ""}}},
  };
  qztest::TempDir temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readAll(temp.writeFile("input", c.input), c.maxLength), c.reads);
  }
}

TEST(BoundedLinesTest, AStreamThatNeverEndsALineStopsAtTheBound) {
  EXPECT_EQ(readAll("/dev/zero", 1 << 20), (Reads{{LineRead::kTooLong, ""}}));
}

}  // namespace
