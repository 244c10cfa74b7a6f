// This process's read count as the kernel keeps it, for the benchmarks' bytes-read figures.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qzbench {

// Bytes this process has had from read and pread so far (rchar), less those of its own reads
// of /proc/self/io.
inline std::uint64_t bytesReadSoFar() {
  static std::uint64_t ownReads = 0;
  char text[1024];
  const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
  if (fd >= 0) close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* field = std::strstr(text, "rchar:");
  const std::uint64_t total = field != nullptr ? std::strtoull(field + 6, nullptr, 10) : 0;
  const std::uint64_t result = total - ownReads;
  ownReads += static_cast<std::uint64_t>(got);
  return result;
}

}  // namespace qzbench
