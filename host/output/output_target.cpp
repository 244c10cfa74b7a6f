// Resolving the --output name: descriptor names, the link walk under the protected-links
// rule, and the kind of what is found at its end.
#include "host/output/output_target.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "base/text/visible_controls.h"
#include "host/output/descriptor_output_stream.h"

namespace qz {
namespace {

constexpr int kMostLinks = 40;  // as many as the kernel follows in one path

// A name in an error line: its bytes may be anyone's (a link's text), never raw to a terminal.
std::string quoted(const std::string& name) { return "'" + platform::visibleName(name) + "'"; }

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path a link's text names, read against the link's own directory.
std::string linkDestination(const std::string& link, const std::string& text) {
  if (text.starts_with('/')) return text;
  const std::size_t slash = link.rfind('/');
  return slash == std::string::npos ? text : link.substr(0, slash + 1) + text;
}

std::optional<std::string> readLink(const std::string& path) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = readlink(path.c_str(), text.data(), text.size());
  if (n < 0) return std::nullopt;
  if (static_cast<std::size_t>(n) >= text.size()) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(n));
  return text;
}

std::optional<int> parseDescriptor(std::string_view digits) {
  int fd = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || fd < 0) {
    return std::nullopt;
  }
  return fd;
}

std::variant<OutputTarget, std::string> descriptorTarget(const std::string& shown, int fd) {
  const int duplicate = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (duplicate < 0) {
    const int error = errno;
    return reportWriteError(shown == "-" ? "standard output" : quoted(shown), error);
  }
  OutputTarget target;
  target.kind = OutputTarget::Kind::kDescriptor;
  target.fd = duplicate;
  target.shownName = shown;
  return target;
}

std::string refusal(const std::string& shown, const std::string& link) {
  return "refusing to write report to " + quoted(shown) + ": the link " + quoted(link) +
         " belongs to another user in a directory others can write to";
}

}  // namespace

bool mayTrustEntry(const struct stat& entry, const struct stat& directory, uid_t user) {
  const bool othersMayWrite = (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return !othersMayWrite || entry.st_uid == user || entry.st_uid == directory.st_uid;
}

std::optional<int> descriptorNamed(const std::string& name) {
  if (name == "-" || name == "/dev/stdout") return STDOUT_FILENO;
  if (name == "/dev/stderr") return STDERR_FILENO;
  if (name == "/dev/stdin") return STDIN_FILENO;
  const std::string self = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (const std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(self)}) {
    if (name.starts_with(prefix))
      return parseDescriptor(std::string_view(name).substr(prefix.size()));
  }
  return std::nullopt;
}

std::variant<OutputTarget, std::string> resolveOutputTarget(const std::string& name) {
  const auto failure = [&](int error) { return reportWriteError(quoted(name), error); };
  if (name.empty() || name.back() == '/') return failure(EISDIR);
  OutputTarget target;
  target.shownName = name;
  target.path = name;
  for (int hop = 0;; ++hop) {
    if (const std::optional<int> fd = descriptorNamed(target.path)) {
      return descriptorTarget(name, *fd);
    }
    struct stat found {};
    if (lstat(target.path.c_str(), &found) != 0) {
      // Nothing there: a new file, unless a link led here.
      const int error = errno;
      if (error == ENOENT && hop == 0) return target;
      return failure(error);
    }
    if (S_ISDIR(found.st_mode)) return failure(EISDIR);
    if (!S_ISREG(found.st_mode) && !S_ISLNK(found.st_mode)) {
      target.kind = OutputTarget::Kind::kWriteInPlace;
      return target;
    }
    struct stat directory {};
    if (stat(directoryOf(target.path).c_str(), &directory) != 0) return failure(errno);
    const bool trusted = mayTrustEntry(found, directory, geteuid());
    if (S_ISREG(found.st_mode)) {
      if (trusted) target.attributesToKeep = found;
      return target;
    }
    if (hop == kMostLinks) return failure(ELOOP);
    if (!trusted) return refusal(name, target.path);
    const std::optional<std::string> text = readLink(target.path);
    if (!text) return failure(errno);
    target.path = linkDestination(target.path, *text);
  }
}

}  // namespace qz
