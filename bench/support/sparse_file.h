// Large log files without the disk: a file of any size whose last bytes are real text and
// whose rest is a hole, as the tail benchmarks read them.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qzbench {

// Writes `path` (making its folders) as `size` bytes that end in `tail`, a hole before it.
inline void writeFileEndingIn(const std::string& path, const std::string& tail, std::uint64_t size,
                              mode_t mode = 0644) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  const bool written =
      fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
      pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
          static_cast<ssize_t>(tail.size());
  if (fd >= 0) close(fd);
  if (!written) throw std::runtime_error("cannot write " + path);
}

}  // namespace qzbench
