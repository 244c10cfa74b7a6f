// The data file checks shared by the store's reader and writer.
#include "platform/vek/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/errors/errno_text.h"
#include "base/system/positioned_read.h"

namespace vek {

// Opens a data file, judges it through its descriptor and words the failures. systemError and
// openFailure read errno, so they must run straight after the call that failed, before another
// call can change it.
std::string systemError(const std::string& what) { return qz::errnoText(what, errno); }

int openDataFile(int directoryFd, const char* name, int flags, mode_t mode) {
  return openat(directoryFd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
}

std::string openFailure(const std::string& verb, const std::string& file) {
  // ELOOP can also come from too many links among the directories of the path, so lstat confirms
  // that the last component itself is a link.
  if (errno == ELOOP) {
    struct stat status {};
    if (lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      return file + " is a symbolic link, which the store never follows";
    }
  }
  return systemError("cannot " + verb + " " + file);
}

qz::Result<format::HeaderState> dataFileHeaderState(int fd, const std::string& file) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return qz::Error{systemError("cannot examine " + file)};
  if (!S_ISREG(status.st_mode)) return qz::Error{file + " is not a regular file"};
  std::string head(format::kFileHeaderSize, '\0');
  const std::optional<std::size_t> read = platform::readAt(fd, head.data(), head.size(), 0);
  if (!read) return qz::Error{systemError("cannot read " + file)};
  // Cut to what was read, so that a short or empty file is not judged by the zero padding.
  head.resize(*read);
  return format::checkFileHeader(head);
}

}  // namespace vek
