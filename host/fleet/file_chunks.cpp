// Each chunk is one positioned read of the system boundary's file system.
#include "host/fleet/file_chunks.h"

#include <memory>

#include "base/system/posix_file_system.h"

namespace qz::fleet {

ChunkSource fileChunks(const std::string& path, std::size_t chunkBytes) {
  auto files = std::make_shared<platform::PosixFileSystem>("/");
  auto offset = std::make_shared<std::uint64_t>(0);
  return [files, offset, path, chunkBytes](std::string& chunk) -> std::optional<std::string> {
    std::optional<std::string> bytes = files->readFromOffset(path, *offset, chunkBytes);
    if (!bytes) return std::string("cannot read the file");
    *offset += bytes->size();
    chunk = std::move(*bytes);
    return std::nullopt;
  };
}

}  // namespace qz::fleet
