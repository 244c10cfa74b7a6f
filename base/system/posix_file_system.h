// The file system of this machine, with the reported namespace placed under a root
// directory ("/" in production, a temporary directory in tests).
#pragma once

#include <string>

#include "base/system/file_system.h"

namespace platform {

class PosixFileSystem : public FileSystem {
 public:
  // `home` empty: the home directory of the user that runs the process, from the user
  // database (no environment variable is read). A home that is not an absolute path, given
  // or found, is no home: homeDirectory() is then empty.
  explicit PosixFileSystem(std::string root = "/", std::string home = "");

  std::string homeDirectory() const override { return home_; }
  std::optional<FileAttributes> attributesOfResolvedPath(const std::string& path) const override;
  std::optional<std::string> readFromOffset(const std::string& path, std::uint64_t offset,
                                            std::uint64_t maxBytes) const override;
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) const override;
  std::optional<std::string> readRecordLog(const std::string& path,
                                           std::uint64_t maxBytes) const override;
  std::optional<std::string> unreadableReason(const std::string& path) const override;
  std::optional<std::string> changeableByOthers(const std::string& path) const override;

  // Where a reported path lives on this machine.
  std::string hostPath(const std::string& path) const;

 private:
  std::string root_;
  std::string home_;
};

}  // namespace platform
