// Diagnostic message collector: one search of at most 250 messages, each rendered as its
// sorted key lines; blocks are gathered newest first and joined in reverse once, at the end.
#include "collectors/diagnostic_messages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text/date_description.h"
#include "base/text/leading_integer.h"
#include "base/text/roman_code_page.h"
#include "logitem/truncation_marker.h"
#include "platform/mobrey/mobrey_support.h"
#include "platform/vek/vek_handle.h"

namespace logs {
namespace {

constexpr std::u16string_view kNameKey = u"diagnostic_messages_description";
// The item names the real store whichever directory was searched.
constexpr std::u16string_view kStorePath = u"/var/log/DiagnosticMessages";

constexpr std::uint32_t kOpenOptions = 0;
constexpr std::uint64_t kMatchStart = VEK_START_NEWEST;
constexpr std::uint64_t kMatchCount = 250;
constexpr std::uint32_t kMatchDuration = 0;
constexpr std::int32_t kMatchDirection = -1;

// Rendering stops once the text is longer than this many code units.
constexpr std::size_t kMaxLength = 65536;

// Keys that never reach a message's block, compared byte for byte.
constexpr std::array<std::string_view, 7> kSkippedKeys = {"Host", "Level",    "TimeNanoSec", "UID",
                                                          "GID",  "Facility", "VEKMessageID"};

constexpr std::string_view kTimeKey = "Time";
constexpr std::string_view kPidKey = "PID";

bool isSkippedKey(std::string_view key) {
  return std::find(kSkippedKeys.begin(), kSkippedKeys.end(), key) != kSkippedKeys.end();
}

// "Time" is whole seconds since 1970, "PID" the low 32 bits of its number, signed; every
// other value is text.
qz::PropertyValue convertedValue(std::string_view key, std::string_view value) {
  if (key == kTimeKey) {
    return qz::Date{static_cast<double>(platform::leadingDecimalInteger(value))};
  }
  if (key == kPidKey) {
    const auto low32 = static_cast<std::uint32_t>(platform::leadingDecimalInteger(value));
    return qz::Number(static_cast<std::int32_t>(low32));
  }
  return platform::decodeUtf8OrRomanCodePage(value);
}

// Appends the value's default text form: a text itself, a number its decimal digits, a date
// its default form.
void appendTextForm(Text& out, const qz::PropertyValue& value) {
  if (const Text* text = value.text()) {
    out += *text;
  } else if (const qz::Number* number = value.number()) {
    const std::string digits = number->decimalText();
    out.append(digits.begin(), digits.end());
  } else if (const qz::Date* date = value.date()) {
    out += platform::dateDescription(*date);
  }
}

// The fields of a message sorted by key bytes, and by index among equal keys, so that the
// first value of a key, the one vek_get gives, is found by a binary search: a message of many
// keys costs a lookup each, not a scan each. One table serves every message of a response.
class FirstValues {
 public:
  void load(vek_object* message) {
    message_ = message;
    fields_.clear();
    for (std::uint64_t n = 0; n <= std::numeric_limits<std::uint32_t>::max(); ++n) {
      const char* key = vek_key(message, static_cast<std::uint32_t>(n));
      if (key == nullptr) break;
      fields_.emplace_back(key, static_cast<std::uint32_t>(n));
    }
    std::sort(fields_.begin(), fields_.end());
  }
  const char* of(std::string_view key) const {
    const auto first = std::lower_bound(fields_.begin(), fields_.end(), std::pair(key, 0U));
    return first != fields_.end() && first->first == key ? vek_value(message_, first->second)
                                                         : nullptr;
  }

 private:
  vek_object* message_ = nullptr;
  std::vector<std::pair<std::string_view, std::uint32_t>> fields_;
};

// The message's values by key text; std::u16string orders by UTF-16 code unit, which is the
// plain case-sensitive comparison. Each key takes its first value; a key text met again (two
// key byte strings that decode alike) takes the later key's value.
std::map<Text, qz::PropertyValue> messageMap(vek_object* message, FirstValues& first,
                                             std::optional<qz::Date>* lastModified) {
  first.load(message);
  std::map<Text, qz::PropertyValue> map;
  // Indexes are 32-bit: the walk ends at the last one even if the message never says so.
  for (std::uint64_t n = 0; n <= std::numeric_limits<std::uint32_t>::max(); ++n) {
    const char* key = vek_key(message, static_cast<std::uint32_t>(n));
    if (key == nullptr) break;
    const char* value = first.of(key);
    if (value == nullptr || isSkippedKey(key)) continue;
    qz::PropertyValue converted = convertedValue(key, value);
    if (lastModified != nullptr && !lastModified->has_value() && key == kTimeKey) {
      *lastModified = *converted.date();
    }
    map.insert_or_assign(platform::decodeUtf8OrRomanCodePage(key), std::move(converted));
  }
  return map;
}

// One "key: value" line per entry in key order, then an empty line.
Text messageBlock(const std::map<Text, qz::PropertyValue>& map) {
  Text block;
  for (const auto& [key, value] : map) {
    block += key;
    block += u": ";
    appendTextForm(block, value);
    block += u'\n';
  }
  block += u'\n';
  return block;
}

}  // namespace

vek_object* copyResponseForDiagnosticMessagesQuery(vek_object* query) {
  // Without a direct 8-bit form there is no path, and the open gives the default store.
  const char* path = kMBDiagnosticMessagesDirectory.directRomanCodePageBytes();
  const vek::Handle store(vek_open_path(path, kOpenOptions));
  if (!store) return nullptr;
  std::uint64_t resume = 0;  // a single search: where a next one would start is not needed
  return vek_match(store.get(), query, &resume, kMatchStart, kMatchCount, kMatchDuration,
                   kMatchDirection);
}

Text stringForDiagnosticMessagesResponse(vek_object* response,
                                         std::optional<qz::Date>* lastModified) {
  if (response == nullptr) return Text();
  // Newest first, as the response gives them; the text wants them the other way round.
  std::vector<Text> blocks;
  std::size_t length = 0;
  bool cut = false;
  FirstValues firstValues;
  while (vek_object* message = vek_next(response)) {
    blocks.push_back(messageBlock(messageMap(message, firstValues, lastModified)));
    length += blocks.back().size();
    if (length > kMaxLength) {
      cut = true;
      break;
    }
  }
  Text text;
  // The marker stands as a line of its own.
  text.reserve(length + (cut ? kTruncationMarker.size() + 1 : 0));
  if (cut) {
    text += kTruncationMarker;
    text += u'\n';
  }
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) text += *block;
  return text;
}

qz::Number diagnosticLengthNumber(std::size_t length) {
  return qz::Number(static_cast<std::int32_t>(static_cast<std::uint32_t>(length)));
}

LogItem diagnosticMessagesItemFor(Text contents, std::optional<qz::Date> lastModified) {
  const qz::Number length = diagnosticLengthNumber(contents.size());
  return buildStoreLogItem(LogItemKind::kDiagnostic, kNameKey, kStorePath, length,
                           std::move(contents), lastModified);
}

std::optional<LogItem> diagnosticMessagesItem(const platform::System& /*system*/) {
  std::optional<qz::Date> lastModified;
  vek::Handle query(_MBCreateDiagnosticMessagesQuery());
  if (!query) return std::nullopt;
  vek::Handle response(copyResponseForDiagnosticMessagesQuery(query.get()));
  if (!response) return std::nullopt;
  Text text = stringForDiagnosticMessagesResponse(response.get(), &lastModified);
  // The text and the date outlive both objects; the response goes first, then the query.
  response.reset();
  query.reset();
  return diagnosticMessagesItemFor(std::move(text), lastModified);
}

}  // namespace logs
