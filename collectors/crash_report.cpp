// Crash reports by their head: only the first maxSize bytes are read, whatever the size of
// the core dump behind them, and the walk over the fields stops at the first binary value.
#include "collectors/crash_report.h"

#include <string>

#include "base/system/path_standardization.h"
#include "base/text/file_name_text.h"
#include "collectors/tail_text.h"
#include "platform/qzsupport/volume_size_string.h"

namespace logs {
namespace {

constexpr std::string_view kBinaryValue = ": base64";

// Whether a line opens a binary field: "Key: base64" with nothing after it.
bool opensBinaryField(std::string_view line) {
  if (line.empty() || line.front() == ' ') return false;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.ends_with(kBinaryValue) && line.find(':') == line.size() - kBinaryValue.size();
}

}  // namespace

Text crashReportFields(std::string_view head, bool headIsWholeFile) {
  std::size_t at = 0;
  std::optional<std::string_view> binaryKey;
  while (at < head.size()) {
    const std::size_t end = head.find('\n', at);
    if (end == std::string_view::npos) break;  // a last line read only in part
    const std::string_view line = head.substr(at, end - at);
    if (opensBinaryField(line)) {
      binaryKey = line.substr(0, line.find(':'));
      break;
    }
    at = end + 1;
  }
  const bool wholeLastLine = at == head.size() || binaryKey.has_value();
  const std::size_t kept = wholeLastLine || !headIsWholeFile ? at : head.size();
  Text text = decodeTailText(head.substr(0, kept));
  if (binaryKey) {
    text += u"... [";
    text += decodeTailText(*binaryKey);
    text += u" and the fields after it left out]";
  } else if (!headIsWholeFile) {
    text += u"...";
  }
  return text;
}

std::optional<LogItem> crashReportItem(const platform::FileSystem& files, const Text& path,
                                       const Text& name, std::uint32_t maxSize) {
  const std::optional<std::string> requested = platform::encodeFileName(path);
  if (!requested) return std::nullopt;
  const std::optional<std::string> standard =
      platform::standardizePath(*requested, files.homeDirectory());
  if (!standard) return std::nullopt;
  const std::optional<platform::FileAttributes> attributes =
      files.attributesOfResolvedPath(*standard);
  const std::optional<std::string> head = files.readFromOffset(*standard, 0, maxSize);
  if (!head) return std::nullopt;

  const Text reported = platform::decodeFileName(*standard);
  LogItemValues values;
  values.name = name;
  values.source = reported;
  values.path = reported;
  if (attributes) {
    const qz::Number byteSize(attributes->size);
    values.size = qz::volumeSizeString(byteSize);
    values.byteSize = byteSize;
    values.lastModified = attributes->modified;
    values.contents = crashReportFields(*head, attributes->size <= head->size());
  }
  return buildLogItem(LogItemKind::kFile, std::move(values));
}

}  // namespace logs
