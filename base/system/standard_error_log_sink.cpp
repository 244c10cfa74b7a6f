// Writes one log line to standard error in a single write, so lines never interleave.
#include "base/system/standard_error_log_sink.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

void StandardErrorLogSink::writeLine(std::string_view line) {
  std::string record(line);
  record.push_back('\n');
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t n = write(STDERR_FILENO, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace platform
