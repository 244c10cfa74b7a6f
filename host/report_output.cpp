// Buffered writes to a descriptor, and the write-then-rename of a report file.
#include "host/report_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/descriptor_output_stream.h"

namespace qz {
namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

std::string reason(const std::string& path, int error) {
  return reportWriteError(quoted(path), error);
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

// The temporary file while it is written: closed and removed unless it was renamed into
// place, also when rendering throws.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pattern)
      : name_(std::move(pattern)), fd_(mkstemp(name_.data())), created_(fd_ >= 0) {}
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !kept_) unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  bool opened() const { return created_; }

  // Closes the descriptor; the errno of a failed close, else 0.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result != 0 ? errno : 0;
  }
  void keep() { kept_ = true; }

 private:
  std::string name_;
  int fd_;
  bool created_;
  bool kept_ = false;
};

}  // namespace

std::optional<std::string> writeToStandardOutput(const ReportWriter& render) {
  DescriptorOutputStream out(STDOUT_FILENO, "standard output");
  render(out);
  out.flush();
  return out.error();
}

std::optional<std::string> replaceFileAtomically(const std::string& path,
                                                 const ReportWriter& render) {
  if (path.empty() || path.back() == '/') return reason(path, EISDIR);
  TemporaryFile temporary(temporaryPattern(path));
  if (!temporary.opened()) return reason(path, errno);

  DescriptorOutputStream out(temporary.fd(), quoted(path));
  render(out);
  int error = out.flush() ? 0 : out.firstErrno();
  if (error == 0 && fchmod(temporary.fd(), ordinaryFileMode()) != 0) error = errno;
  if (error == 0 && fsync(temporary.fd()) != 0) error = errno;
  const int closeError = temporary.close();
  if (error == 0) error = closeError;
  if (error == 0 && rename(temporary.name().c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) return reason(path, error);
  temporary.keep();
  return std::nullopt;
}

std::optional<std::string> writeReportFile(const std::string& path, const ReportWriter& render) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0 || S_ISREG(link.st_mode)) {
    return replaceFileAtomically(path, render);
  }
  struct stat target {};
  if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return reason(path, EISDIR);
  if (stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
    // Replace the file the link leads to, beside it, and keep the link itself.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return reason(path, errno);
    const std::string resolvedPath(resolved);
    free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath allocates with malloc
    return replaceFileAtomically(resolvedPath, render);
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return reason(path, errno);
  DescriptorOutputStream out(fd, quoted(path));
  render(out);
  int error = out.flush() ? 0 : out.firstErrno();
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return reason(path, error);
  return std::nullopt;
}

}  // namespace qz
