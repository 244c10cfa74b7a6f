// The real file system, with a change made to the disk at one chosen moment: right after the
// attributes of a path were read, or right after a directory was listed, before the answer
// reaches the caller. That is the window in which a log rotates or a report is deleted
// under a collector, made to happen on demand.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/system/file_system.h"

namespace qztest {

class ChangingFileSystem : public platform::FileSystem {
 public:
  explicit ChangingFileSystem(const platform::FileSystem& real) : real_(real) {}

  // Run once each, at the first call of its kind, with the path asked for.
  mutable std::function<void(const std::string&)> afterAttributes;
  mutable std::function<void(const std::string&)> afterListing;

  // How many bytes the last read gave, or nothing when it gave nothing.
  mutable std::optional<std::size_t> lastReadSize;

  std::string homeDirectory() const override { return real_.homeDirectory(); }

  std::optional<platform::FileAttributes> attributesOfResolvedPath(
      const std::string& path) const override {
    std::optional<platform::FileAttributes> attributes = real_.attributesOfResolvedPath(path);
    runOnce(afterAttributes, path);
    return attributes;
  }

  std::optional<std::string> readFromOffset(const std::string& path, std::uint64_t offset,
                                            std::uint64_t maxBytes) const override {
    std::optional<std::string> bytes = real_.readFromOffset(path, offset, maxBytes);
    lastReadSize = bytes ? std::optional<std::size_t>(bytes->size()) : std::nullopt;
    return bytes;
  }

  std::optional<std::vector<std::string>> listDirectory(const std::string& path) const override {
    std::optional<std::vector<std::string>> names = real_.listDirectory(path);
    runOnce(afterListing, path);
    return names;
  }

 private:
  static void runOnce(std::function<void(const std::string&)>& change, const std::string& path) {
    if (!change) return;
    const std::function<void(const std::string&)> now = std::move(change);
    change = nullptr;
    now(path);
  }

  const platform::FileSystem& real_;
};

}  // namespace qztest
