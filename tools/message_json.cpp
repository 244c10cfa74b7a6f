// JSON objects of messages: strings escaped so that no byte can end the string or reach a
// terminal as a control (C0, DEL, C1, and the two line separators JavaScript refuses).
#include "tools/message_json.h"

#include <unordered_map>

#include "base/text/json_string.h"
#include "base/text/utf8.h"

namespace vektools {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The bytes of well-formed UTF-8 as the inside of a JSON string.
void appendEscapedUtf8(std::string_view text, std::string& out) {
  platform::appendJsonEscapedUtf8(out, text, platform::kMessageJsonEscapes);
}

void appendValue(std::string_view value, std::string& out) {
  if (platform::wellFormedUtf8Length(value) == value.size()) {
    out += '"';
    appendEscapedUtf8(value, out);
    out += '"';
    return;
  }
  out += '[';
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(static_cast<unsigned char>(value[i]));
  }
  out += ']';
}

void appendKey(std::string_view key, std::string& out) {
  out += '"';
  while (!key.empty()) {
    const std::size_t good = platform::wellFormedUtf8Length(key);
    appendEscapedUtf8(key.substr(0, good), out);
    if (good == key.size()) break;
    out += "\\\\x";
    out += kHex[(static_cast<unsigned char>(key[good]) >> 4) & 0xF];
    out += kHex[static_cast<unsigned char>(key[good]) & 0xF];
    key.remove_prefix(good + 1);
  }
  out += '"';
}

// For each field, the index of the first field whose key prints the same; linear in the
// fields. Keys are compared as printed, so that a key that is not UTF-8 ("k\xff") and one
// that spells its escape ("k\\xff") are one key of the object, as JSON wants each key once.
std::vector<std::size_t> firstOfKey(const std::vector<FieldBytes>& fields,
                                    const std::vector<std::string_view>& printed) {
  std::vector<std::size_t> first(fields.size());
  constexpr std::size_t kFewFields = 16;
  if (fields.size() <= kFewFields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      first[i] = i;
      for (std::size_t j = 0; j < i; ++j) {
        if (printed[j] == printed[i]) {
          first[i] = first[j];
          break;
        }
      }
    }
    return first;
  }
  std::unordered_map<std::string_view, std::size_t> seen;
  seen.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    first[i] = seen.try_emplace(printed[i], i).first->second;
  }
  return first;
}

}  // namespace

void appendMessageJson(const std::vector<FieldBytes>& fields, std::string& out) {
  // Keys as they print; only a key that is not UTF-8 prints otherwise than its bytes, so only
  // then are the printed forms made.
  std::vector<std::string_view> keys(fields.size());
  std::vector<std::string> printed;
  bool anyOdd = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    keys[i] = fields[i].first;
    anyOdd = anyOdd || platform::wellFormedUtf8Length(keys[i]) != keys[i].size();
  }
  if (anyOdd) {
    printed.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      appendKey(fields[i].first, printed[i]);
      keys[i] = printed[i];
    }
  }
  const std::vector<std::size_t> first = firstOfKey(fields, keys);
  // How many fields each key has, counted at its first field.
  std::vector<std::size_t> count(fields.size(), 0);
  for (const std::size_t f : first) ++count[f];
  // The fields of each repeated key, chained from its first one.
  std::vector<std::size_t> nextOfKey(fields.size(), fields.size());
  std::vector<std::size_t> lastOfKey(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (first[i] != i) nextOfKey[lastOfKey[first[i]]] = i;
    lastOfKey[first[i]] = i;
  }
  out += '{';
  bool any = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (first[i] != i) continue;
    if (any) out += ',';
    any = true;
    if (anyOdd) {
      out += printed[i];
    } else {
      appendKey(fields[i].first, out);
    }
    out += ':';
    if (count[i] == 1) {
      appendValue(fields[i].second, out);
      continue;
    }
    out += '[';
    for (std::size_t k = i; k < fields.size(); k = nextOfKey[k]) {
      if (k != i) out += ',';
      appendValue(fields[k].second, out);
    }
    out += ']';
  }
  out += '}';
}

}  // namespace vektools
