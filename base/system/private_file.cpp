// O_CREAT | O_EXCL makes the file or fails, so an existing name (a dangling link included)
// is never followed or replaced.
#include "base/system/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors/errno_text.h"

namespace platform {
namespace {

qz::Error reason(const std::string& path, int error) {
  return {qz::errnoText("cannot write '" + path + "'", error)};
}

}  // namespace

qz::Status writeNewPrivateFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return reason(path, errno);
  int error = 0;
  // The umask may only take bits away; set the mode so it is exactly the owner's.
  if (fchmod(fd, 0600) != 0) error = errno;
  while (error == 0 && !bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlink(path.c_str());
    return reason(path, error);
  }
  return {};
}

}  // namespace platform
