// Whole writes to a descriptor, and the write-then-rename of a report file.
#include "host/report_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qz {
namespace {

// Nothing on success, else the errno of the failed write.
std::optional<int> writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

std::string reason(const std::string& path, int error) {
  return "cannot write report to '" + path + "': " + std::strerror(error);
}

// The temporary file's name: hidden, beside the target, so the rename stays in one file
// system.
std::string temporaryPattern(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return directory + "." + name + ".XXXXXX";
}

// The mode an ordinary new file gets: mkstemp makes it 0600 whatever the umask says.
mode_t ordinaryFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> writeToStandardOutput(std::string_view bytes) {
  if (std::optional<int> error = writeAll(STDOUT_FILENO, bytes)) {
    return std::string("cannot write report to standard output: ") + std::strerror(*error);
  }
  return std::nullopt;
}

std::optional<std::string> replaceFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty() || path.back() == '/') return reason(path, EISDIR);
  std::string temporary = temporaryPattern(path);
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return reason(path, errno);

  std::optional<int> error = writeAll(fd, bytes);
  if (!error && fchmod(fd, ordinaryFileMode()) != 0) error = errno;
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    unlink(temporary.c_str());
    return reason(path, *error);
  }
  return std::nullopt;
}

std::optional<std::string> writeReportFile(const std::string& path, std::string_view bytes) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || S_ISREG(link.st_mode)) {
    return replaceFileAtomically(path, bytes);
  }
  struct stat target {};
  if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return reason(path, EISDIR);
  if (stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
    // Replace the file the link leads to, beside it, and keep the link itself.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return reason(path, errno);
    const std::string resolvedPath(resolved);
    free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath allocates with malloc
    return replaceFileAtomically(resolvedPath, bytes);
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return reason(path, errno);
  std::optional<int> error = writeAll(fd, bytes);
  if (close(fd) != 0 && !error) error = errno;
  if (error) return reason(path, *error);
  return std::nullopt;
}

}  // namespace qz
