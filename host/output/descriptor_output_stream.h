// An OutputStream onto an open descriptor (standard output, the temporary report file): bytes
// gather in one fixed buffer and leave in whole writes, so memory stays the same whatever the
// size of the report.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/output/output_stream.h"

namespace qz {

class DescriptorOutputStream final : public OutputStream {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // `destination` names the descriptor in the error line: "standard output", "'report.txt'".
  // The descriptor stays the caller's to close.
  DescriptorOutputStream(int fd, std::string destination);

  void write(std::string_view bytes) override;
  bool flush() override;
  std::optional<std::string> error() const override;

  // The errno of the first failure, 0 while none.
  int firstErrno() const { return errno_; }

 private:
  // Writes every byte, retrying after a signal and after a short write.
  void writeOut(std::string_view bytes);

  int fd_;
  std::string destination_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  int errno_ = 0;
};

// The error line of a report write: "cannot write report to <destination>: <reason>".
std::string reportWriteError(const std::string& destination, int error);

}  // namespace qz
