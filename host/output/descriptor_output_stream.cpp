// The buffered descriptor stream: fill, write whole, keep the first errno.
#include "host/output/descriptor_output_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors/errno_text.h"

namespace qz {

// Gathers small writes in a buffer and passes them to the descriptor when it overflows or on
// flush(), which the caller must call last, as nothing else sends the remaining bytes. The first
// errno is kept and turns later writes into no-ops.
DescriptorOutputStream::DescriptorOutputStream(int fd, std::string destination)
    : fd_(fd), destination_(std::move(destination)), buffer_(new char[kBufferSize]) {}

void DescriptorOutputStream::write(std::string_view bytes) {
  if (errno_ != 0) return;
  // With 60000 bytes held and 140000 arriving, 5536 fill the buffer, 131072 go out directly and
  // 3392 are kept. An exact fill waits for the next write or flush.
  if (used_ + bytes.size() > kBufferSize) {
    const std::size_t room = kBufferSize - used_;
    std::memcpy(buffer_.get() + used_, bytes.data(), room);
    used_ = kBufferSize;
    bytes.remove_prefix(room);
    writeOut({buffer_.get(), used_});
    used_ = 0;
    // Whole buffers' worth go out directly rather than through the buffer.
    const std::size_t direct = bytes.size() - bytes.size() % kBufferSize;
    if (direct > 0) writeOut(bytes.substr(0, direct));
    bytes.remove_prefix(direct);
    if (errno_ != 0) return;
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

bool DescriptorOutputStream::flush() {
  if (errno_ == 0 && used_ > 0) writeOut({buffer_.get(), used_});
  used_ = 0;
  return errno_ == 0;
}

std::optional<std::string> DescriptorOutputStream::error() const {
  if (errno_ == 0) return std::nullopt;
  return reportWriteError(destination_, errno_);
}

void DescriptorOutputStream::writeOut(std::string_view bytes) {
  while (errno_ == 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno; EIO stands in for it, as retrying could loop
      // forever.
      errno_ = n < 0 ? errno : EIO;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string reportWriteError(const std::string& destination, int error) {
  return errnoText("cannot write report to " + destination, error);
}

}  // namespace qz
