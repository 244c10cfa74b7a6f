// Reads at a file offset that go on across short reads and interrupted calls. Header-only, so
// the host can use it without the platform library.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

// Reads up to `size` bytes at `offset` into `into`: fewer only where the file ends. The count
// read, or nothing on a read error.
inline std::optional<std::size_t> readAt(int fd, void* into, std::size_t size,
                                         std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n =
        pread(fd, static_cast<char*>(into) + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Exactly `size` bytes at `offset`, or false.
inline bool readExactlyAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
  const std::optional<std::size_t> read = readAt(fd, into, size, offset);
  return read && *read == size;
}

}  // namespace platform
