// Buffered writes to a descriptor, the write-then-rename of a report file, and the write in
// place of a device or pipe.
#include "host/output/report_output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/text/visible_controls.h"
#include "host/output/descriptor_output_stream.h"
#include "host/output/interrupt_cleanup.h"

namespace qz {
namespace {

// A name in an error line: its bytes may be anyone's (a link's text), never raw to a terminal.
std::string quoted(const std::string& path) { return "'" + platform::visibleName(path) + "'"; }

Error reason(const std::string& path, int error) { return {reportWriteError(quoted(path), error)}; }

// The mode an ordinary new file gets: mkstemp makes it 0600 whatever the umask says.
mode_t ordinaryFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Renders to `fd` and flushes; the errno of the first failure, else 0.
int renderTo(int fd, const std::string& destination, const ReportWriter& render) {
  DescriptorOutputStream out(fd, destination);
  render(out);
  return out.flush() ? 0 : out.firstErrno();
}

// The replaced file's owner (when we may give files away) and mode, set-ID bits left out: a
// report is data, and a set-ID bit carried over to new contents could grant what its owner
// never meant to.
int keepAttributes(int fd, const struct stat& replaced) {
  if (geteuid() == 0 && fchown(fd, replaced.st_uid, replaced.st_gid) != 0) return errno;
  if (fchmod(fd, replaced.st_mode & 07777 & ~(S_ISUID | S_ISGID)) != 0) return errno;
  return 0;
}

Status replaceFile(const OutputTarget& target, const ReportWriter& render) {
  WatchedTemporaryFile temporary(temporaryPattern(target.path));
  if (!temporary.created()) return reason(target.shownName, temporary.creationError());

  int error = renderTo(temporary.fd(), quoted(target.shownName), render);
  if (error == 0) {
    if (target.attributesToKeep) {
      error = keepAttributes(temporary.fd(), *target.attributesToKeep);
    } else if (fchmod(temporary.fd(), ordinaryFileMode()) != 0) {
      error = errno;
    }
  }
  if (error == 0 && fsync(temporary.fd()) != 0) error = errno;
  const int closeError = temporary.close();
  if (error == 0) error = closeError;
  if (error == 0) error = temporary.renameTo(target.path);
  if (error != 0) return reason(target.shownName, error);
  return {};
}

Status writeInPlace(const OutputTarget& target, const ReportWriter& render) {
  // Not through a link planted since the name was resolved.
  const int fd = target.resolved
                     ? platform::openResolved(*target.resolved, O_WRONLY | O_NOCTTY)
                     : open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return reason(target.shownName, errno);
  int error = renderTo(fd, quoted(target.shownName), render);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return reason(target.shownName, error);
  return {};
}

Status writeToDescriptor(OutputTarget& target, const ReportWriter& render) {
  const std::string destination =
      target.shownName == "-" ? "standard output" : quoted(target.shownName);
  int error = renderTo(target.fd, destination, render);
  if (close(target.fd) != 0 && error == 0) error = errno;
  target.fd = -1;
  if (error != 0) return Error{reportWriteError(destination, error)};
  return {};
}

}  // namespace

std::string temporaryPattern(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  constexpr std::size_t kAround =
      std::char_traits<char>::length(".") + std::char_traits<char>::length(".XXXXXX");
  if (name.size() + kAround > NAME_MAX) name.resize(NAME_MAX - kAround);
  return directory + "." + name + ".XXXXXX";
}

Status writeToStandardOutput(const ReportWriter& render) {
  DescriptorOutputStream out(STDOUT_FILENO, "standard output");
  render(out);
  out.flush();
  if (std::optional<std::string> error = out.error()) return Error{std::move(*error)};
  return {};
}

Status writeReportTo(OutputTarget& target, const ReportWriter& render) {
  switch (target.kind) {
    case OutputTarget::Kind::kDescriptor:
      return writeToDescriptor(target, render);
    case OutputTarget::Kind::kWriteInPlace:
      return writeInPlace(target, render);
    case OutputTarget::Kind::kReplace:
      break;
  }
  return replaceFile(target, render);
}

}  // namespace qz
