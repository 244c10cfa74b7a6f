// A strict JSON reader for tests: it accepts exactly the grammar of RFC 8259 (UTF-8 input,
// no trailing commas, no comments, nothing after the value) and keeps what a test needs to
// compare: strings as UTF-16 code units (so escaped lone surrogates survive), numbers as
// their literal text, object members in their written order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qztest {

struct JsonMember;

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string number;  // the literal, as written
  std::u16string string;
  std::vector<JsonValue> elements;
  std::vector<JsonMember> members;

  // The first member named `key`, or null when there is none or this is no object.
  const JsonValue* member(std::u16string_view key) const;
};

struct JsonMember {
  std::u16string name;
  JsonValue value;
};

// Nothing when `text` is not exactly one well-formed JSON value.
std::optional<JsonValue> parseJson(std::string_view text);

}  // namespace qztest
