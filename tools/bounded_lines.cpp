// Lines are cut out of a fixed buffer refilled with fread, so a line costs one copy and a
// stream without line ends at most the bound.
#include "tools/bounded_lines.h"

#include <cerrno>
#include <cstring>

namespace vektools {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} << 10;

}  // namespace

BoundedLines::BoundedLines(std::FILE* input, std::size_t maxLength)
    : input_(input), maxLength_(maxLength), buffer_(kBufferSize, '\0') {}

bool BoundedLines::refill() {
  start_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), input_);
  if (end_ == 0 && std::ferror(input_) && error_ == 0) error_ = errno;
  return end_ > 0;
}

LineRead BoundedLines::next(std::string& line) {
  line.clear();
  endedByLineFeed_ = false;
  if (tooLong_) return LineRead::kTooLong;
  bool any = false;  // whether this line has begun: a last line without a line feed counts
  while (start_ < end_ || refill()) {
    any = true;
    const char* from = buffer_.data() + start_;
    const std::size_t available = end_ - start_;
    const void* feed = std::memchr(from, '\n', available);
    const std::size_t length = feed != nullptr
                                   ? static_cast<std::size_t>(static_cast<const char*>(feed) - from)
                                   : available;
    if (line.size() + length > maxLength_) {
      tooLong_ = true;
      line.clear();
      return LineRead::kTooLong;
    }
    line.append(from, length);
    if (feed != nullptr) {
      start_ += length + 1;
      endedByLineFeed_ = true;
      return LineRead::kLine;
    }
    start_ = end_;
  }
  // A line cut short by a failed read is no line of the input.
  return any && !failed() ? LineRead::kLine : LineRead::kEnd;
}

bool BoundedLines::failed() const { return std::ferror(input_) != 0; }

}  // namespace vektools
