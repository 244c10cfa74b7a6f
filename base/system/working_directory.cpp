// getcwd with a buffer that grows until the path fits.
#include "base/system/working_directory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

std::optional<std::string> workingDirectory() {
  for (std::size_t size = 256; size <= (1U << 20); size *= 2) {
    std::vector<char> buffer(size);
    // A directory outside the process's root reads "(unreachable)...": no absolute path.
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      if (buffer[0] != '/') return std::nullopt;
      return std::string(buffer.data());
    }
    if (errno != ERANGE) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> absolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::optional<std::string> directory = workingDirectory();
  if (!directory) return std::nullopt;
  if (!directory->ends_with('/')) *directory += '/';
  return *directory + path;
}

}  // namespace platform
