// POSIX file access: every path resolved under the protected-links rule, a non-blocking open
// checked with fstat so that only regular files are ever read, pread from the requested
// offset up to the bound or the end the file has when it is opened, whichever comes first.
#include "base/system/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/system/file_descriptor.h"
#include "base/system/file_readers.h"
#include "base/system/positioned_read.h"
#include "base/system/protected_links.h"
#include "base/system/user_home.h"

namespace platform {
namespace {

// A path with a NUL byte would reach the system cut short, naming another file.
bool isPassablePath(const std::string& path) { return path.find('\0') == std::string::npos; }

// The bytes from `offset` up to `end`, fewer when the file shrank meanwhile; nothing on a
// read error.
std::optional<std::string> readRange(int fd, std::uint64_t offset, std::uint64_t end) {
  std::string bytes(static_cast<std::size_t>(end - offset), '\0');
  const std::optional<std::size_t> read = readAt(fd, bytes.data(), bytes.size(), offset);
  if (!read) return std::nullopt;
  bytes.resize(*read);
  return bytes;
}

// The open file is the one that was resolved, not one put in its place meanwhile.
bool isSameFile(const struct stat& opened, const struct stat& resolved) {
  return S_ISREG(opened.st_mode) && opened.st_dev == resolved.st_dev &&
         opened.st_ino == resolved.st_ino;
}

qz::Date dateOf(const timespec& t) {
  return qz::Date{static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9};
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::string root, std::string home)
    : root_(std::move(root)), home_(home.empty() ? userHomeDirectory() : std::move(home)) {
  if (!isUsableHome(home_)) home_.clear();
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string PosixFileSystem::hostPath(const std::string& path) const {
  if (root_ == "/" || root_.empty()) return path;
  return root_ + (path.empty() || path.front() != '/' ? "/" : "") + path;
}

std::optional<FileAttributes> PosixFileSystem::attributesOfResolvedPath(
    const std::string& path) const {
  if (!isPassablePath(path)) return std::nullopt;
  const std::optional<ResolvedPath> resolved = resolveWithProtectedLinks(hostPath(path));
  if (!resolved) return std::nullopt;
  return FileAttributes{static_cast<std::uint64_t>(resolved->info.st_size),
                        dateOf(resolved->info.st_mtim)};
}

std::optional<std::string> PosixFileSystem::readFromOffset(const std::string& path,
                                                           std::uint64_t offset,
                                                           std::uint64_t maxBytes) const {
  if (!isPassablePath(path)) return std::nullopt;
  // Look before opening, so that a device is never opened at all (opening one can have
  // effects of its own); the check after opening is the one that counts.
  const std::optional<ResolvedPath> resolved = resolveWithProtectedLinks(hostPath(path));
  if (!resolved || !S_ISREG(resolved->info.st_mode)) return std::nullopt;
  // O_NONBLOCK keeps the open of a FIFO put in place meanwhile from waiting for a writer; a
  // link put in place meanwhile is never followed unchecked.
  FileDescriptor fd(openResolved(*resolved, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !isSameFile(info, resolved->info)) {
    return std::nullopt;
  }

  // The end is the one the file has now, or the bound where that comes first: a file that
  // keeps growing while it is read cannot make the read endless, and the buffer is sized once.
  const auto fileEnd = static_cast<std::uint64_t>(info.st_size);
  if (offset >= fileEnd) return std::string();
  const std::uint64_t end = fileEnd - offset > maxBytes ? offset + maxBytes : fileEnd;
  try {
    return readRange(fd.get(), offset, end);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::string>> PosixFileSystem::listDirectory(
    const std::string& path) const {
  if (!isPassablePath(path)) return std::nullopt;
  const std::optional<ResolvedPath> resolved = resolveWithProtectedLinks(hostPath(path));
  if (!resolved || !S_ISDIR(resolved->info.st_mode)) return std::nullopt;
  const int fd = openResolved(*resolved, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    close(fd);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

namespace {

// One read per record of a record device, until none is ready (or, for a regular file, plain
// reads to its end); a record the kernel overwrote before it was read (EPIPE) is passed over.
// Only the newest records are kept once the bytes pass twice the bound, so memory stays
// bounded by the bound and not by the log.
std::optional<std::string> readRecords(int fd, std::uint64_t maxBytes, bool recordPerRead) {
  constexpr std::size_t kRecordRoom = 8192;  // more than the longest record the kernel gives
  std::string records;
  char record[kRecordRoom];
  for (;;) {
    const ssize_t got = read(fd, record, sizeof record);
    if (got > 0) {
      records.append(record, static_cast<std::size_t>(got));
      if (recordPerRead && records.back() != '\n') records.push_back('\n');
      if (records.size() > 2 * maxBytes + kRecordRoom) {
        const std::size_t cut = records.find('\n', records.size() - maxBytes - 1);
        records.erase(0, cut == std::string::npos ? records.size() : cut + 1);
      }
    } else if (got == 0 || errno == EAGAIN) {
      if (!records.empty() && records.back() != '\n') records.push_back('\n');
      return records;
    } else if (errno != EINTR && errno != EPIPE) {
      return std::nullopt;
    }
  }
}

// The newest whole lines of `bytes` within `maxBytes`.
std::string newestLines(std::string bytes, std::uint64_t maxBytes) {
  if (bytes.size() <= maxBytes) return bytes;
  const std::size_t cut = bytes.find('\n', bytes.size() - maxBytes - 1);
  bytes.erase(0, cut == std::string::npos ? bytes.size() : cut + 1);
  return bytes;
}

}  // namespace

std::optional<std::string> PosixFileSystem::readRecordLog(const std::string& path,
                                                          std::uint64_t maxBytes) const {
  if (!isPassablePath(path)) return std::nullopt;
  const std::optional<ResolvedPath> resolved = resolveWithProtectedLinks(hostPath(path));
  if (!resolved) return std::nullopt;
  const bool regular = S_ISREG(resolved->info.st_mode);
  if (!regular && !S_ISCHR(resolved->info.st_mode)) return std::nullopt;
  FileDescriptor fd(openResolved(*resolved, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0 ||
      (info.st_mode & S_IFMT) != (resolved->info.st_mode & S_IFMT) ||
      info.st_ino != resolved->info.st_ino || info.st_dev != resolved->info.st_dev) {
    return std::nullopt;
  }
  std::optional<std::string> records = readRecords(fd.get(), maxBytes, !regular);
  if (!records) return std::nullopt;
  return newestLines(std::move(*records), maxBytes);
}

std::optional<std::string> PosixFileSystem::unreadableReason(const std::string& path) const {
  if (!isPassablePath(path)) return std::nullopt;
  const std::string host = hostPath(path);
  struct stat info {};
  if (stat(host.c_str(), &info) != 0) {
    if (errno == EACCES) return "permission denied (a folder on its path may not be entered)";
    return std::nullopt;
  }
  if (faccessat(AT_FDCWD, host.c_str(), R_OK, AT_EACCESS) == 0) return std::nullopt;
  if (errno != EACCES && errno != EPERM) return std::nullopt;
  // The access list may name more groups that may read it; without one, none.
  char list[1024];
  const ssize_t length = getxattr(host.c_str(), "system.posix_acl_access", list, sizeof list);
  const std::vector<gid_t> listGroups =
      length > 0
          ? readingGroupsOfAccessList(std::string_view(list, static_cast<std::size_t>(length)))
          : std::vector<gid_t>{};
  return "permission denied (" + readersOf(info, listGroups) + ")";
}

std::optional<std::string> PosixFileSystem::changeableByOthers(const std::string& path) const {
  if (!isPassablePath(path)) return "its name holds a NUL byte";
  const std::optional<ResolvedPath> resolved = resolveWithProtectedLinks(hostPath(path));
  if (!resolved) return "it cannot be looked at";
  const struct stat& info = resolved->info;
  if (info.st_uid != 0 && info.st_uid != geteuid()) {
    return "it is owned by user " + std::to_string(info.st_uid);
  }
  if ((info.st_mode & S_IWOTH) != 0) return "everyone may write it";
  if ((info.st_mode & S_IWGRP) != 0) return "its group may write it";
  return std::nullopt;
}

}  // namespace platform
