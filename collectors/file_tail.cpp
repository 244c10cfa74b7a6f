// File tail collector: attributes once, then only the bytes of the tail are read, decoded
// and marked; the item reports the standardised path and the size and date of the whole
// file.
#include "collectors/file_tail.h"

#include <limits>

#include "base/system/path_standardization.h"
#include "base/text/file_name_text.h"
#include "collectors/tail_text.h"
#include "platform/qzsupport/volume_size_string.h"

namespace logs {
namespace {

// Positioned here, a read takes no bytes from any file but still opens and checks it.
constexpr std::uint64_t kPastAnyEnd = std::numeric_limits<std::uint64_t>::max();

// A tail is cut when there is a limit and the file is larger; unsigned over the full
// width of the size.
bool isCut(std::uint64_t size, std::uint32_t maxSize) { return maxSize != 0 && size > maxSize; }

std::uint64_t tailOffset(std::uint64_t size, std::uint32_t maxSize) {
  return isCut(size, maxSize) ? size - maxSize : 0;
}

// The most bytes the tail may hold: the limit, whatever the file grew by since its size was
// taken, so the tail is the one that size and date describe and memory stays bounded.
std::uint64_t tailBound(std::uint32_t maxSize) {
  return maxSize == 0 ? platform::kToTheEnd : maxSize;
}

// The text of the tail, nothing when it cannot be read. The bytes are gone once their text
// is made, so the two are never held beside the item's copy of the text.
std::optional<Text> tailContents(const platform::FileSystem& files, const std::string& path,
                                 std::uint64_t size, std::uint32_t maxSize) {
  const std::optional<std::string> tail =
      files.readFromOffset(path, tailOffset(size, maxSize), tailBound(maxSize));
  if (!tail) return std::nullopt;
  return tailText(*tail, isCut(size, maxSize));
}

}  // namespace

std::optional<LogItem> fileTailItem(const platform::FileSystem& files, const Text& path,
                                    const Text& name, std::uint32_t maxSize) {
  // A path holding a lone surrogate that stands for no byte names no file.
  const std::optional<std::string> requested = platform::encodeFileName(path);
  if (!requested) return std::nullopt;
  // A "~" path of a user without a home names no file.
  const std::optional<std::string> standardized =
      platform::standardizePath(*requested, files.homeDirectory());
  if (!standardized) return std::nullopt;
  const std::string& standard = *standardized;
  const Text reportedPath = platform::decodeFileName(standard);

  LogItemValues values;
  values.name = name;
  values.source = reportedPath;
  values.path = reportedPath;
  const std::optional<platform::FileAttributes> attributes =
      files.attributesOfResolvedPath(standard);
  if (!attributes) {
    // Without a size the item ends before "size" and its contents are dropped, so the file
    // is only opened and checked, not read: memory stays bounded whatever its size.
    if (!files.readFromOffset(standard, kPastAnyEnd, 0)) return std::nullopt;
    return buildLogItem(LogItemKind::kFile, std::move(values));
  }

  std::optional<Text> contents = tailContents(files, standard, attributes->size, maxSize);
  if (!contents) return std::nullopt;

  const qz::Number byteSize(attributes->size);
  values.size = qz::volumeSizeString(byteSize);
  values.byteSize = byteSize;
  values.lastModified = attributes->modified;
  values.contents = std::move(*contents);
  return buildLogItem(LogItemKind::kFile, std::move(values));
}

}  // namespace logs
