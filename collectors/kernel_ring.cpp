// The kernel's record log as text: each record's header gives its time since boot, its text
// follows the ';' (the kernel has already written unprintable bytes as \xNN), and its
// continuation lines (device properties) are left out.
#include "collectors/kernel_ring.h"

#include <cstdlib>
#include <deque>
#include <string>

#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"
#include "collectors/store_selection.h"

namespace logs {
namespace {

constexpr std::u16string_view kCutMarker = u"...";
// The ring holds a few MiB at most; reading this much of it covers any limit the catalogue
// gives while bounding what one read may cost.
constexpr std::uint64_t kMaxRingBytes = 16 * 1024 * 1024;

Text decoded(std::string_view bytes) {
  Text text;
  if (!platform::appendUtf8Strict(bytes, text)) {
    text.clear();
    platform::appendRomanCodePage(bytes, text);
  }
  return text;
}

// "[    5.678901] " from a count of microseconds.
std::string timeField(std::uint64_t micros) {
  std::string seconds = std::to_string(micros / 1000000);
  std::string fraction = std::to_string(micros % 1000000);
  fraction.insert(0, 6 - fraction.size(), '0');
  if (seconds.size() < 5) seconds.insert(0, 5 - seconds.size(), ' ');
  return "[" + seconds + "." + fraction + "] ";
}

struct Record {
  std::string line;
  std::optional<std::uint64_t> micros;
};

// One record's first line as a dmesg line.
Record recordLine(std::string_view line) {
  const std::size_t semicolon = line.find(';');
  if (semicolon == std::string_view::npos) return {std::string(line), std::nullopt};
  const std::string_view header = line.substr(0, semicolon);
  // PRIORITY,SEQUENCE,MICROSECONDS,FLAGS[,more]
  const std::size_t first = header.find(',');
  const std::size_t second = first == std::string_view::npos ? first : header.find(',', first + 1);
  const std::size_t third =
      second == std::string_view::npos ? second : header.find(',', second + 1);
  if (second == std::string_view::npos) return {std::string(line), std::nullopt};
  const std::string micros(header.substr(
      second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1));
  if (micros.empty() || micros.find_first_not_of("0123456789") != std::string::npos) {
    return {std::string(line), std::nullopt};
  }
  const std::uint64_t value = std::strtoull(micros.c_str(), nullptr, 10);
  return {timeField(value) + std::string(line.substr(semicolon + 1)), value};
}

}  // namespace

Text kernelRingText(std::string_view records, std::uint64_t maxSize,
                    std::optional<std::uint64_t>* newestMicroseconds) {
  std::deque<Text> lines;
  std::uint64_t total = 0;
  bool cut = false;
  std::optional<std::uint64_t> newest;
  std::size_t at = 0;
  while (at < records.size()) {
    std::size_t end = records.find('\n', at);
    if (end == std::string_view::npos) end = records.size();
    const std::string_view line = records.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line.front() == ' ') continue;  // a record's properties
    Record record = recordLine(line);
    if (record.micros) newest = record.micros;
    lines.push_back(decoded(record.line));
    total += lines.back().size() + 1;
    while (total > maxSize + 1 && !lines.empty()) {
      total -= lines.front().size() + 1;
      lines.pop_front();
      cut = true;
    }
  }
  if (newestMicroseconds != nullptr) *newestMicroseconds = newest;
  Text text;
  text.reserve(static_cast<std::size_t>(total) + kCutMarker.size() + 1);
  if (cut) text += kCutMarker;
  for (const Text& line : lines) {
    if (!text.empty()) text += u'\n';
    text += line;
  }
  return text;
}

std::optional<LogItem> kernelRingItem(const platform::System& system, std::uint64_t maxSize) {
  const std::optional<std::string> records =
      system.files().readRecordLog("/dev/kmsg", kMaxRingBytes);
  if (!records) return std::nullopt;
  std::optional<std::uint64_t> newest;
  Text contents = kernelRingText(*records, maxSize, &newest);
  std::optional<qz::Date> lastModified;
  if (newest) {
    if (const std::optional<std::int64_t> boot = bootTime(system.files())) {
      lastModified =
          qz::Date{static_cast<double>(*boot + static_cast<std::int64_t>(*newest / 1000000))};
    }
  }
  const qz::Number length(static_cast<std::uint64_t>(contents.size()));
  return buildStoreLogItem(LogItemKind::kSystemLog, u"kernel_log_description", kKernelRingPath,
                           length, std::move(contents), lastModified);
}

}  // namespace logs
