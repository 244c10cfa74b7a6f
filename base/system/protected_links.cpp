// Protected-links resolution: a path without links in one open that refuses them all, and so
// what is left of a path after each link; otherwise a walk with openat, each component opened with
// O_PATH and O_NOFOLLOW, so a link is met as itself, its owner and its target are read from that
// very descriptor, and its target's components are walked in its place.
#include "base/system/protected_links.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

// The components of a path, last first, so that the next one is at the back.
void pushComponents(std::string_view path, std::vector<std::string>& pending) {
  std::vector<std::string> components;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) components.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  pending.insert(pending.end(), components.rbegin(), components.rend());
}

// "/" as the directory the walk goes on from.
bool openRoot(FileDescriptor& directory, struct stat& info) {
  directory = FileDescriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return directory.get() >= 0 && fstat(directory.get(), &info) == 0;
}

// The working directory, for a relative path.
bool openWorkingDirectory(FileDescriptor& directory, struct stat& info) {
  directory = FileDescriptor(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return directory.get() >= 0 && fstat(directory.get(), &info) == 0;
}

// `name` after `path`, as one path; an empty `path` stands for the working directory.
std::string joined(const std::string& path, const std::string& name) {
  if (path.empty()) return name;
  if (name.empty()) return path;
  return path.back() == '/' ? path + name : path + "/" + name;
}

// The target of the link open at `link`, nothing when it cannot be read or is empty.
std::optional<std::string> targetOf(int link, std::size_t sizeHint) {
  std::string target(std::max<std::size_t>(sizeHint, 64) + 1, '\0');
  for (;;) {
    const ssize_t got = readlinkat(link, "", target.data(), target.size());
    if (got <= 0) return std::nullopt;
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      return target;
    }
    target.resize(target.size() * 2);  // cut short: the link changed or its size was not known
  }
}

// Opens `path` (relative to `directory`, or absolute with no directory) with no link followed
// anywhere on it; -1 with errno ELOOP where one stands on it, ENOSYS where the system has no
// such open.
int openWithoutLinks(int directory, const std::string& path, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS;
  return static_cast<int>(
      syscall(SYS_openat2, directory < 0 ? AT_FDCWD : directory, path.c_str(), &how, sizeof how));
}

// What `path` leads to from `directory` (the working directory when none) in one step, when
// no link stands on it; `directory` is handed to the result only then. `walked` is the path
// of `directory` as the walk named it.
std::optional<ResolvedPath> resolveWithoutLinks(FileDescriptor& directory, const std::string& path,
                                                const std::string& walked) {
  FileDescriptor fd(openWithoutLinks(directory.get(), path, O_PATH));
  struct stat info {};
  // O_PATH with O_NOFOLLOW opens a link that ends the path as itself.
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || S_ISLNK(info.st_mode)) return std::nullopt;
  return ResolvedPath{std::move(directory), path, info, joined(walked, path)};
}

WalkStopped stoppedBy(int error) { return {WalkStopped::Why::kError, error, {}}; }

// The components still to walk, in order, as one relative path.
std::string joinedPending(const std::vector<std::string>& pending) {
  std::string path;
  for (auto component = pending.rbegin(); component != pending.rend(); ++component) {
    if (!path.empty()) path += '/';
    path += *component;
  }
  return path;
}

}  // namespace

int openResolved(const ResolvedPath& resolved, int flags) {
  const int fd = openWithoutLinks(resolved.directory.get(), resolved.name, flags);
  // Without the one-step open the walk names one component, which O_NOFOLLOW guards alone.
  if (fd >= 0 || errno != ENOSYS || resolved.directory.get() < 0) return fd;
  return openat(resolved.directory.get(), resolved.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

bool mayFollowLink(const struct stat& directory, const struct stat& link, uid_t follower) {
  if ((directory.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return link.st_uid == follower || link.st_uid == directory.st_uid;
}

std::variant<ResolvedPath, WalkStopped> walkWithProtectedLinks(const std::string& path,
                                                               const WalkOptions& options) {
  if (path.empty()) return stoppedBy(ENOENT);
  if (path.find('\0') != std::string::npos) return stoppedBy(EINVAL);
  const bool absolute = path.front() == '/';
  // The path of the directory the walk stands in, as the walk named it: "" for the working
  // directory.
  std::string walked = absolute ? "/" : "";
  // Any failure of a one-step open (a link on what is left of the path, or no such open on
  // this system) leaves the answer to the walk, which tries the one step again after each
  // link it has followed.
  FileDescriptor directory;
  if (std::optional<ResolvedPath> direct = resolveWithoutLinks(directory, path, "")) {
    return std::move(*direct);
  }
  const uid_t follower = geteuid();
  struct stat directoryInfo {};
  if (!(absolute ? openRoot(directory, directoryInfo)
                 : openWorkingDirectory(directory, directoryInfo))) {
    return stoppedBy(errno);
  }
  std::vector<std::string> pending;
  pushComponents(path, pending);
  int links = 0;
  bool afterLink = false;
  bool lastFromLink = false;  // the last component is a link's text, not the path's own
  while (!pending.empty()) {
    if (std::exchange(afterLink, false)) {
      if (std::optional<ResolvedPath> rest =
              resolveWithoutLinks(directory, joinedPending(pending), walked)) {
        return std::move(*rest);
      }
    }
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == ".") continue;
    FileDescriptor next(openat(directory.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (next.get() < 0 || fstat(next.get(), &info) != 0) {
      const int error = errno;
      if (error == ENOENT && pending.empty() && options.missingLastMayBeNew && !lastFromLink) {
        ResolvedPath missing{std::move(directory), name, {}, joined(walked, name)};
        missing.exists = false;
        return missing;
      }
      return stoppedBy(error);
    }
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMostLinks) return stoppedBy(ELOOP);
      if (!mayFollowLink(directoryInfo, info, follower)) {
        return WalkStopped{WalkStopped::Why::kRefusedLink, EPERM, joined(walked, name)};
      }
      const std::optional<std::string> target =
          targetOf(next.get(), static_cast<std::size_t>(info.st_size));
      if (!target) return stoppedBy(errno != 0 ? errno : ENOENT);
      if (pending.empty()) lastFromLink = true;
      pushComponents(*target, pending);
      if (target->front() == '/') {
        // GCC 12 warns, wrongly, that the copy inside this assignment of one character may
        // overlap by exabytes (-Wrestrict in char_traits.h, its bug 105651): silenced here
        // alone, so the warning still guards every other copy.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        walked = "/";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
      }
      if (options.stopBeforeLink) {
        std::string destination = joined(walked, joinedPending(pending));
        if (options.stopBeforeLink(destination)) {
          return WalkStopped{WalkStopped::Why::kStoppedBeforeLink, 0, std::move(destination)};
        }
      }
      if (target->front() == '/' && !openRoot(directory, directoryInfo)) return stoppedBy(errno);
      afterLink = true;
      continue;
    }
    if (pending.empty()) {
      return ResolvedPath{std::move(directory), name, info, joined(walked, name)};
    }
    if (!S_ISDIR(info.st_mode)) return stoppedBy(ENOTDIR);
    directory = std::move(next);
    directoryInfo = info;
    walked = joined(walked, name);
  }
  return ResolvedPath{std::move(directory), ".", directoryInfo, walked.empty() ? "." : walked};
}

std::optional<ResolvedPath> resolveWithProtectedLinks(const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  auto walk = walkWithProtectedLinks(path);
  if (ResolvedPath* resolved = std::get_if<ResolvedPath>(&walk)) return std::move(*resolved);
  return std::nullopt;
}

}  // namespace platform
