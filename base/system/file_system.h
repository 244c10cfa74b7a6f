// The file system as the collectors see it. Paths are absolute UTF-8 byte strings in the
// namespace the plug-in reports ("/var/log/mail.log"); an implementation may place that
// namespace under another root, which is how tests run the catalogue against a tree of
// their own. Every symbolic link on a path is followed only where another user cannot have
// planted it (the protected-links rule); a path through any other link leads nowhere.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/text/date.h"

namespace platform {

// A read bound that no file reaches: read to the end.
inline constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

struct FileAttributes {
  std::uint64_t size = 0;
  qz::Date modified;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The home directory of the user that runs the host, as an absolute path; empty when the
  // user has none (no entry in the user database, or a home that is empty or not absolute).
  virtual std::string homeDirectory() const = 0;

  // Size and modification date of what the path leads to once every symbolic link in it
  // is resolved; nothing when they cannot be read.
  virtual std::optional<FileAttributes> attributesOfResolvedPath(const std::string& path) const = 0;

  // At most `maxBytes` bytes from `offset`, fewer where the end the file has when it is
  // opened comes first (bytes appended during the read are not followed, so the read always
  // ends); no bytes when `offset` lies at or past that end. kToTheEnd reads to that end.
  // Nothing when the path cannot be opened for reading, is not a regular file (a directory,
  // FIFO, device or socket), or positioning or reading fails. The open never blocks.
  virtual std::optional<std::string> readFromOffset(const std::string& path, std::uint64_t offset,
                                                    std::uint64_t maxBytes) const = 0;

  // Names of the entries directly inside a directory, in the order the system lists them,
  // without "." and ".."; nothing when the directory cannot be listed.
  virtual std::optional<std::vector<std::string>> listDirectory(const std::string& path) const = 0;

  // The kernel's record log (a character device that gives one record per read, such as
  // /dev/kmsg) read without ever waiting: every record ready now, each ending with a line
  // feed, at most about the newest `maxBytes` of them (whole records). A regular file at the
  // path is read with plain reads to its end, whatever size it claims, so that the kernel's
  // files under /proc (which claim none) can be read too; a last line without a line feed
  // gets one. Nothing when the path cannot be opened, is neither, or reading fails. The
  // base has no such log.
  virtual std::optional<std::string> readRecordLog(const std::string& path,
                                                   std::uint64_t maxBytes) const {
    static_cast<void>(path);
    static_cast<void>(maxBytes);
    return std::nullopt;
  }

  // Why a path that exists cannot be read by this user, as a short phrase for a person
  // ("permission denied (readable by root and the group adm)"); nothing when it can be read
  // or does not exist (a missing source is no problem to report). The base knows no reasons.
  virtual std::optional<std::string> unreadableReason(const std::string& path) const {
    static_cast<void>(path);
    return std::nullopt;
  }

  // Why someone other than this user and the superuser could change what the path leads to
  // ("owned by user 1001", "writable by its group"), as a phrase; nothing when only they can.
  // Settings that say what to read and run are taken only from files that pass. The base
  // cannot tell, and says so.
  virtual std::optional<std::string> changeableByOthers(const std::string& path) const {
    static_cast<void>(path);
    return "its owner and permissions cannot be checked";
  }
};

}  // namespace platform
