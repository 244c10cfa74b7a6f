// Reading a stream line by line with a bound on a line's length, so that an input without
// line ends (a device such as /dev/zero, a runaway writer) cannot make the reader hold more
// than the bound.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace vektools {

enum class LineRead {
  kLine,     // a line, without its line feed (the last one may have none)
  kEnd,      // the input ended, or could not be read (see failed())
  kTooLong,  // the line passed the bound; nothing more is read
};

class BoundedLines {
 public:
  // `maxLength`: the most bytes a line may hold, its line feed not counted.
  BoundedLines(std::FILE* input, std::size_t maxLength);

  // Puts the next line into `line`. Any byte but the line feed, NUL among them, is part of
  // a line.
  LineRead next(std::string& line);

  // Whether reading the input failed (rather than reaching its end), and why (an errno).
  bool failed() const;
  int error() const { return error_; }
  // Whether the line last read ended with a line feed (the last one may have none).
  bool endedByLineFeed() const { return endedByLineFeed_; }

 private:
  bool refill();

  std::FILE* input_;
  std::size_t maxLength_;
  std::string buffer_;
  std::size_t start_ = 0;  // the first byte of buffer_ not yet taken
  std::size_t end_ = 0;    // just past the last byte read into buffer_
  bool tooLong_ = false;
  int error_ = 0;
  bool endedByLineFeed_ = false;
};

}  // namespace vektools
