// The kernel's record log as text: each record's header gives its level and time since boot,
// by which a narrowing takes it or not, its text follows the ';' (the kernel has already
// written unprintable bytes as \xNN), and its continuation lines (device properties) are left out.
#include "collectors/kernel_ring.h"

#include <charconv>
#include <cstdlib>
#include <deque>
#include <limits>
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
  int level = -1;  // 0 to 7, or -1 for a record whose header could not be read
};

// A field of decimal digits as a number; nothing for none, another character or overflow.
std::optional<std::uint64_t> decimalField(std::string_view field) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
    return std::nullopt;
  }
  return value;
}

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
  const std::optional<std::uint64_t> priority = decimalField(header.substr(0, first));
  return {timeField(value) + std::string(line.substr(semicolon + 1)), value,
          priority ? static_cast<int>(*priority & 7) : -1};
}

// The wall-clock second of a time since boot; a sum past the range (of a boot time or a
// record no real machine has) stops at its end.
std::int64_t secondOf(std::int64_t bootTime, std::uint64_t micros) {
  std::int64_t second = 0;
  if (__builtin_add_overflow(bootTime, static_cast<std::int64_t>(micros / 1000000), &second)) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return second;
}

// Whether the reading takes the record: of the level asked or more urgent, within the window.
bool taken(const Record& record, const KernelRingReading& reading) {
  const StoreNarrowing& narrowing = reading.narrowing;
  if (narrowing.priority && (record.level < 0 || record.level > *narrowing.priority)) return false;
  if (!narrowing.since && !narrowing.until) return true;
  if (!record.micros || !reading.bootTime) return false;
  const std::int64_t second = secondOf(*reading.bootTime, *record.micros);
  return (!narrowing.since || second >= *narrowing.since) &&
         (!narrowing.until || second <= *narrowing.until);
}

struct Line {
  Text text;
  std::optional<std::uint64_t> micros;
  int level;
};

// The facts of the lines kept, oldest first, behind the "..." line when cut.
void fillFacts(const std::deque<Line>& lines, bool cut, std::uint64_t more,
               const KernelRingReading& reading) {
  StoreItemFacts& facts = *reading.facts;
  facts = StoreItemFacts{};
  facts.kept = lines.size();
  facts.more = more;
  facts.moreCounted = true;
  if (cut) addLevelRun(facts.levelRuns, -1, 1);
  for (const Line& line : lines) {
    if (line.micros && reading.bootTime) {
      const qz::Date date{static_cast<double>(secondOf(*reading.bootTime, *line.micros))};
      if (!facts.oldest) facts.oldest = date;
      facts.newest = date;
    }
    addLevelRun(facts.levelRuns, line.level, 1);
  }
}

}  // namespace

Text kernelRingText(std::string_view records, std::uint64_t maxSize,
                    std::optional<std::uint64_t>* newestMicroseconds,
                    const KernelRingReading& reading) {
  std::deque<Line> lines;
  std::uint64_t total = 0;
  std::uint64_t more = 0;
  std::optional<std::uint64_t> newest;
  std::size_t at = 0;
  while (at < records.size()) {
    std::size_t end = records.find('\n', at);
    if (end == std::string_view::npos) end = records.size();
    const std::string_view line = records.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line.front() == ' ') continue;  // a record's properties
    Record record = recordLine(line);
    if (!taken(record, reading)) continue;
    if (record.micros) newest = record.micros;
    lines.push_back({decoded(record.line), record.micros, record.level});
    total += lines.back().text.size() + 1;
    while (total > maxSize + 1 && !lines.empty()) {
      total -= lines.front().text.size() + 1;
      lines.pop_front();
      ++more;
    }
  }
  const bool cut = more > 0;
  if (newestMicroseconds != nullptr) *newestMicroseconds = newest;
  if (reading.facts != nullptr) fillFacts(lines, cut, more, reading);
  Text text;
  text.reserve(static_cast<std::size_t>(total) + kCutMarker.size() + 1);
  if (cut) text += kCutMarker;
  for (const Line& line : lines) {
    if (!text.empty()) text += u'\n';
    text += line.text;
  }
  return text;
}

std::optional<LogItem> kernelRingItem(const platform::System& system, std::uint64_t maxSize,
                                      const StoreNarrowing& narrowing, StoreItemFacts* facts) {
  const std::optional<std::string> records =
      system.files().readRecordLog("/dev/kmsg", kMaxRingBytes);
  if (!records) return std::nullopt;
  const KernelRingReading reading{narrowing, bootTime(system.files()), facts};
  // The ring holds the running boot's records only: another boot has none of them here.
  const bool runningBoot = !narrowing.bootId || currentBootId(system.files()) == narrowing.bootId;
  std::optional<std::uint64_t> newest;
  Text contents;
  if (maxSize > 0 && runningBoot) {
    contents = kernelRingText(*records, maxSize, &newest, reading);
  } else if (facts != nullptr) {
    *facts = StoreItemFacts{};
  }
  std::optional<qz::Date> lastModified;
  if (newest && reading.bootTime) {
    lastModified = qz::Date{static_cast<double>(secondOf(*reading.bootTime, *newest))};
  }
  const qz::Number length(static_cast<std::uint64_t>(contents.size()));
  return buildStoreLogItem(LogItemKind::kSystemLog, u"kernel_log_description", kKernelRingPath,
                           length, std::move(contents), lastModified);
}

}  // namespace logs
