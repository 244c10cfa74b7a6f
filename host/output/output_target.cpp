// Resolving the --output name: descriptor names, the link walk under the protected-links
// rule (the system boundary's own walk, descriptor by descriptor), and the kind of what is
// found at its end.
#include "host/output/output_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "base/text/visible_controls.h"
#include "host/output/descriptor_output_stream.h"

namespace qz {
namespace {

// A name in an error line: its bytes may be anyone's (a link's text), never raw to a terminal.
std::string quoted(const std::string& name) { return "'" + platform::visibleName(name) + "'"; }

std::optional<int> parseDescriptor(std::string_view digits) {
  int fd = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || fd < 0) {
    return std::nullopt;
  }
  return fd;
}

Result<OutputTarget> descriptorTarget(const std::string& shown, int fd) {
  const int duplicate = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (duplicate < 0) {
    const int error = errno;
    return Error{reportWriteError(shown == "-" ? "standard output" : quoted(shown), error)};
  }
  OutputTarget target;
  target.kind = OutputTarget::Kind::kDescriptor;
  target.fd = duplicate;
  target.shownName = shown;
  return target;
}

Error refusal(const std::string& shown, const std::string& link) {
  return Error{"refusing to write report to " + quoted(shown) + ": the link " + quoted(link) +
               " belongs to another user in a directory others can write to"};
}

// The directory that holds what was resolved: its name may be a path of several components
// below the walk's directory.
bool statHoldingDirectory(const platform::ResolvedPath& resolved, struct stat& info) {
  const std::size_t slash = resolved.name.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : resolved.name.substr(0, slash);
  const int at = resolved.directory.get() >= 0 ? resolved.directory.get() : AT_FDCWD;
  return fstatat(at, parent.c_str(), &info, 0) == 0;
}

}  // namespace

bool mayTrustEntry(const struct stat& entry, const struct stat& directory, uid_t user) {
  return platform::mayFollowLink(directory, entry, user);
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

Result<OutputTarget> resolveOutputTarget(const std::string& name) {
  const auto failure = [&](int error) { return Error{reportWriteError(quoted(name), error)}; };
  if (name.empty() || name.back() == '/') return failure(EISDIR);
  if (const std::optional<int> fd = descriptorNamed(name)) return descriptorTarget(name, *fd);

  platform::WalkOptions options;
  options.missingLastMayBeNew = true;
  // A link to a descriptor's name stands for that descriptor, as the name itself would.
  options.stopBeforeLink = [](const std::string& destination) {
    return descriptorNamed(destination).has_value();
  };
  auto walk = platform::walkWithProtectedLinks(name, options);
  if (const platform::WalkStopped* stopped = std::get_if<platform::WalkStopped>(&walk)) {
    switch (stopped->why) {
      case platform::WalkStopped::Why::kStoppedBeforeLink:
        return descriptorTarget(name, *descriptorNamed(stopped->path));
      case platform::WalkStopped::Why::kRefusedLink:
        return refusal(name, stopped->path);
      case platform::WalkStopped::Why::kError:
        break;
    }
    return failure(stopped->error);
  }
  platform::ResolvedPath& resolved = std::get<platform::ResolvedPath>(walk);
  OutputTarget target;
  target.shownName = name;
  target.path = resolved.path;
  // Nothing there yet: a new file.
  if (!resolved.exists) return target;
  const struct stat& found = resolved.info;
  if (S_ISDIR(found.st_mode)) return failure(EISDIR);
  if (!S_ISREG(found.st_mode)) {
    target.kind = OutputTarget::Kind::kWriteInPlace;
    target.resolved = std::make_shared<platform::ResolvedPath>(std::move(resolved));
    return target;
  }
  struct stat directory {};
  if (!statHoldingDirectory(resolved, directory)) return failure(errno);
  if (mayTrustEntry(found, directory, geteuid())) target.attributesToKeep = found;
  return target;
}

}  // namespace qz
