// The diagnostic message renderer on arbitrary messages: the input is decoded into messages
// of key and value byte strings, written to a store, searched as the collector searches its
// store, and rendered. No input may crash it, and the text must be the blocks of the newest
// 250 messages, oldest first, each its sorted "key: value" lines and an empty line, behind
// "...\n" exactly when they pass 65536 code units (where rendering stopped).
//
// Input: one message per line (LF). A line that begins with decimal digits and "*" stands
// for that many copies of the message (at most 300). Fields are separated by TAB; a field is
// its key, "=" and its value, or only a key (an empty value). In keys and values a backslash
// escapes: "\n" LF, "\t" TAB, "\r" CR, "\xHH" the byte HH, "\*N;" the byte before repeated N
// more times (at most 70000); before any other byte it stands for that byte ("\=", "\\").
// NUL bytes, which no store key or value may hold, are dropped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/date_description.h"
#include "base/text/leading_integer.h"
#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"
#include "collectors/diagnostic_messages.h"
#include "fuzz/fuzz_check.h"
#include "platform/mobrey/mobrey_support.h"
#include "platform/mobrey/mobrey_testing.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek_handle.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Text;
using vek::Message;

constexpr std::size_t kMaxCopies = 300;
constexpr std::size_t kMaxRepeat = 70000;
// Bounds the store each input writes, so that one run stays quick.
constexpr std::size_t kMaxStoreBytes = std::size_t{2} << 20;

constexpr std::size_t kMatchCount = 250;
constexpr std::size_t kMaxLength = 65536;
constexpr std::u16string_view kMarker = u"...\n";
constexpr std::string_view kSkippedKeys[] = {"Host", "Level",    "TimeNanoSec", "UID",
                                             "GID",  "Facility", "VEKMessageID"};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t decimalAt(std::string_view text, std::size_t& at, std::size_t max) {
  std::size_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = std::min(max, value * 10 + static_cast<std::size_t>(text[at] - '0'));
    ++at;
  }
  return value;
}

// A key or value of the input with its escapes undone and its NUL bytes dropped.
std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      if (next == 'n') {
        c = '\n';
      } else if (next == 't') {
        c = '\t';
      } else if (next == 'r') {
        c = '\r';
      } else if (next == 'x' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
                 hexDigit(text[i + 2]) >= 0) {
        c = static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
        i += 2;
      } else if (next == '*') {
        std::size_t at = i + 1;
        const std::size_t count = decimalAt(text, at, kMaxRepeat);
        if (at < text.size() && text[at] == ';') ++at;
        i = at - 1;
        if (!out.empty()) out.append(count, out.back());
        continue;
      } else {
        c = next;
      }
    }
    if (c != '\0') out.push_back(c);
  }
  return out;
}

Message messageOf(std::string_view line) {
  Message message;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find('\t', start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view field = line.substr(start, end - start);
    // The first "=" that no backslash escapes ends the key.
    std::size_t equals = std::string_view::npos;
    for (std::size_t i = 0; i < field.size(); ++i) {
      if (field[i] == '\\') {
        ++i;
      } else if (field[i] == '=') {
        equals = i;
        break;
      }
    }
    if (!field.empty()) {
      message.emplace_back(
          unescaped(field.substr(0, equals)),
          equals == std::string_view::npos ? std::string() : unescaped(field.substr(equals + 1)));
    }
    start = end + 1;
  }
  return message;
}

std::vector<Message> messagesOf(std::string_view input) {
  std::vector<Message> messages;
  std::size_t storeBytes = 0;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    start = end + 1;

    std::size_t copies = 1;
    std::size_t at = 0;
    const std::size_t count = decimalAt(line, at, kMaxCopies);
    if (at > 0 && at < line.size() && line[at] == '*') {
      copies = count;
      line.remove_prefix(at + 1);
    }
    const Message message = messageOf(line);
    std::size_t size = 0;
    for (const auto& [key, value] : message) size += key.size() + value.size() + 8;
    for (std::size_t n = 0; n < copies && storeBytes + size <= kMaxStoreBytes; ++n) {
      messages.push_back(message);
      storeBytes += size;
    }
  }
  return messages;
}

bool isSkipped(std::string_view key) {
  return std::find(std::begin(kSkippedKeys), std::end(kSkippedKeys), key) != std::end(kSkippedKeys);
}

const std::string* firstValue(const Message& message, const std::string& key) {
  for (const auto& [k, v] : message) {
    if (k == key) return &v;
  }
  return nullptr;
}

// "YYYY-MM-DD hh:mm:ss +0000", with four or more year digits and perhaps a minus sign, and
// every field in its range.
void checkDateText(const Text& text) {
  const std::size_t year = text.find(u'-', text.starts_with(u"-") ? 1 : 0);
  QZ_FUZZ_CHECK(year != Text::npos && year >= (text.starts_with(u"-") ? 5U : 4U),
                "a date's year has four digits at least");
  const Text rest = text.substr(year);
  QZ_FUZZ_CHECK(rest.size() == 21 && rest.ends_with(u" +0000"), "a date's shape");
  const auto field = [&rest](std::size_t at) {
    QZ_FUZZ_CHECK(
        rest[at] >= u'0' && rest[at] <= u'9' && rest[at + 1] >= u'0' && rest[at + 1] <= u'9',
        "a date's digits");
    return (rest[at] - u'0') * 10 + (rest[at + 1] - u'0');
  };
  const int month = field(1), day = field(4), hour = field(7), minute = field(10),
            second = field(13);
  QZ_FUZZ_CHECK(
      month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 && minute < 60 && second < 60,
      "a date's fields in range");
}

// The block of one message: its map from key text to value text, in code unit order.
Text expectedBlock(const Message& message, std::optional<qz::Date>& lastModified) {
  std::map<Text, Text> map;
  for (const auto& [key, ignored] : message) {
    if (isSkipped(key)) continue;
    const std::string& value = *firstValue(message, key);
    Text text;
    if (key == "Time") {
      const qz::Date date{static_cast<double>(platform::leadingDecimalInteger(value))};
      if (!lastModified) lastModified = date;
      text = platform::dateDescription(date);
      checkDateText(text);
    } else if (key == "PID") {
      const auto low32 = static_cast<std::uint32_t>(platform::leadingDecimalInteger(value));
      text = platform::textFromAscii(std::to_string(static_cast<std::int32_t>(low32)));
    } else {
      text = platform::decodeUtf8OrRomanCodePage(value);
    }
    map.insert_or_assign(platform::decodeUtf8OrRomanCodePage(key), std::move(text));
  }
  Text block;
  for (const auto& [key, value] : map) block += key + u": " + value + u"\n";
  return block + u"\n";
}

struct Rendering {
  Text text;
  std::optional<qz::Date> lastModified;
};

Rendering expectedRendering(const std::vector<Message>& messages) {
  Rendering rendering;
  std::vector<Text> blocks;
  std::size_t length = 0;
  const std::size_t newest = std::min(messages.size(), kMatchCount);
  for (std::size_t n = 0; n < newest && length <= kMaxLength; ++n) {
    blocks.push_back(expectedBlock(messages[messages.size() - 1 - n], rendering.lastModified));
    length += blocks.back().size();
  }
  if (length > kMaxLength) rendering.text = kMarker;
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) rendering.text += *block;
  return rendering;
}

const qztest::TempDir& tempDir() {
  static const qztest::TempDir dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Message> messages =
      messagesOf(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string directory = tempDir().pathOf("diagnostics");
  std::filesystem::remove_all(directory);
  std::filesystem::create_directory(directory);
  QZ_FUZZ_CHECK(vek::appendMessages(directory, messages), "the store is written");

  const mobrey::testing::ScopedDiagnosticMessagesDirectory where(
      platform::textFromAscii(directory));
  const vek::Handle query(_MBCreateDiagnosticMessagesQuery());
  QZ_FUZZ_CHECK(query, "the diagnostic query is made");
  const vek::Handle response(logs::copyResponseForDiagnosticMessagesQuery(query.get()));
  QZ_FUZZ_CHECK(static_cast<bool>(response) == !messages.empty(),
                "a store with messages gives a response");

  std::optional<qz::Date> lastModified;
  const Text text = logs::stringForDiagnosticMessagesResponse(response.get(), &lastModified);
  const Rendering expected = expectedRendering(messages);
  QZ_FUZZ_CHECK(text.empty() || text.ends_with(u"\n"), "the text is empty or ends a block");
  // Uncut, the blocks fit in the limit; cut, they pass it and the marker stands before them.
  if (text.size() > kMaxLength) {
    QZ_FUZZ_CHECK(text.starts_with(kMarker) && text.size() > kMaxLength + kMarker.size(),
                  "a text past the limit is cut");
  }
  QZ_FUZZ_CHECK(text == expected.text, "the rendered text");
  QZ_FUZZ_CHECK(lastModified == expected.lastModified, "the date of the first Time rendered");

  // The item is built around the text whatever its length.
  const logs::LogItem item = logs::diagnosticMessagesItemFor(text, lastModified);
  const qz::PropertyValue* contents = item.find(u"contents");
  QZ_FUZZ_CHECK(contents != nullptr && contents->text() != nullptr && *contents->text() == text,
                "the item holds the text");
  return 0;
}
