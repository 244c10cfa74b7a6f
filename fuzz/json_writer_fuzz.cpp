// The host's JSON writer on arbitrary values: texts of any UTF-16 code units (lone surrogates
// and control characters included) in nested lists and dictionaries, numbers of every width
// and dates of any bits. The output must be one valid JSON value in either layout, and read
// back by the strict test reader it must give every text's code units exactly, every number
// as the same value and every key in its order.
//
// Input, read from the front (missing bytes read as 0):
//   byte  bit 0: the compact layout, else the indented one; bit 1: the top is written as a
//         dictionary (its own entry point), else as a value
//   a value: a byte, modulo 5, choosing
//     0 a text: a length byte n, then n code units of two bytes each, little-endian
//     1 a number: a byte choosing its type (modulo 10, in the order of Number's storage),
//       then eight bytes, little-endian, of which the type takes its low ones
//     2 a date: eight bytes, the bits of its seconds as a double
//     3 a list: a count byte (modulo 9), then that many values
//     4 a dictionary: a count byte (modulo 9), then that many pairs of a key (a text as
//       above, without its choosing byte) and a value
//   deeper than kMaxDepth, a list or dictionary is an empty text instead.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "host/render/date_text.h"
#include "host/render/report_json_writer.h"
#include "platform/qzsupport/property_value.h"
#include "tests/host/support/json_reader.h"

namespace {

using qz::PropertyValue;
using qztest::JsonValue;

// Well inside the test reader's own nesting bound.
constexpr int kMaxDepth = 16;

platform::Text textOf(qzfuzz::InputReader& input) {
  platform::Text text;
  for (std::size_t n = input.byte(); n > 0; --n) text.push_back(static_cast<char16_t>(input.u16()));
  return text;
}

template <typename T>
qz::Number numberFromBits(std::uint64_t bits) {
  if constexpr (std::is_same_v<T, float>) {
    return qz::Number(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  } else if constexpr (std::is_same_v<T, double>) {
    return qz::Number(std::bit_cast<double>(bits));
  } else {
    return qz::Number(static_cast<T>(bits));
  }
}

// In the order of Number's storage.
constexpr qz::Number (*kNumberMakers[])(std::uint64_t) = {
    numberFromBits<std::int8_t>,   numberFromBits<std::int16_t>,  numberFromBits<std::int32_t>,
    numberFromBits<std::int64_t>,  numberFromBits<std::uint8_t>,  numberFromBits<std::uint16_t>,
    numberFromBits<std::uint32_t>, numberFromBits<std::uint64_t>, numberFromBits<float>,
    numberFromBits<double>,
};

qz::Number numberOf(qzfuzz::InputReader& input) {
  const std::size_t type = input.byte() % std::size(kNumberMakers);
  return kNumberMakers[type](input.u64());
}

qz::Dictionary dictionaryOf(qzfuzz::InputReader& input, int depth);

PropertyValue valueOf(qzfuzz::InputReader& input, int depth) {
  switch (input.byte() % 5) {
    case 1:
      return numberOf(input);
    case 2:
      return qz::Date{std::bit_cast<double>(input.u64())};
    case 3: {
      if (depth >= kMaxDepth) return platform::Text();
      qz::List list;
      for (std::size_t n = input.byte() % 9; n > 0; --n) list.push_back(valueOf(input, depth + 1));
      return list;
    }
    case 4:
      if (depth >= kMaxDepth) return platform::Text();
      return dictionaryOf(input, depth);
    default:
      return textOf(input);
  }
}

qz::Dictionary dictionaryOf(qzfuzz::InputReader& input, int depth) {
  qz::Dictionary dictionary;
  for (std::size_t n = input.byte() % 9; n > 0; --n) {
    platform::Text key = textOf(input);
    dictionary.set(key, valueOf(input, depth + 1));
  }
  return dictionary;
}

// A number's literal reads back as the same value of its own type (bit for bit for floating
// point, so -0 stays -0).
template <typename T>
bool readsBackAs(const std::string& literal, T value) {
  T read{};
  const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), read);
  if (error != std::errc() || end != literal.data() + literal.size()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    return std::memcmp(&read, &value, sizeof value) == 0;
  } else {
    return read == value;
  }
}

void checkNumber(const qz::Number& number, const JsonValue& json) {
  std::visit(
      [&json, &number](auto v) {
        using T = decltype(v);
        if constexpr (std::is_floating_point_v<T>) {
          if (!std::isfinite(v)) {
            QZ_FUZZ_CHECK(json.kind == JsonValue::Kind::kNull, "a number that is not finite");
            return;
          }
        }
        QZ_FUZZ_CHECK(json.kind == JsonValue::Kind::kNumber, "a number is a JSON number");
        QZ_FUZZ_CHECK(json.number == number.decimalText(), "a number's literal");
        if constexpr (sizeof(T) == 1) {
          QZ_FUZZ_CHECK(readsBackAs(json.number, static_cast<int>(v)), "a number reads back");
        } else {
          QZ_FUZZ_CHECK(readsBackAs(json.number, v), "a number reads back");
        }
      },
      number.storage());
}

void checkValue(const PropertyValue& value, const JsonValue& json);

void checkDictionary(const qz::Dictionary& dictionary, const JsonValue& json) {
  QZ_FUZZ_CHECK(json.kind == JsonValue::Kind::kObject, "a dictionary is an object");
  QZ_FUZZ_CHECK(json.members.size() == dictionary.size(), "every entry is a member");
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    QZ_FUZZ_CHECK(json.members[i].name == dictionary.keys()[i], "keys in order, exactly");
    checkValue(dictionary.valueAt(i), json.members[i].value);
  }
}

void checkValue(const PropertyValue& value, const JsonValue& json) {
  if (const platform::Text* text = value.text()) {
    QZ_FUZZ_CHECK(json.kind == JsonValue::Kind::kString && json.string == *text,
                  "a text reads back as its code units");
  } else if (const qz::Number* number = value.number()) {
    checkNumber(*number, json);
  } else if (const qz::Date* date = value.date()) {
    const std::optional<std::string> iso = qz::isoDateText(*date);
    if (iso) {
      QZ_FUZZ_CHECK(json.kind == JsonValue::Kind::kString &&
                        json.string == std::u16string(iso->begin(), iso->end()),
                    "a date is its UTC text");
    } else {
      QZ_FUZZ_CHECK(json.kind == JsonValue::Kind::kNull, "a date beyond the calendar is null");
    }
  } else if (const qz::List* list = value.list()) {
    QZ_FUZZ_CHECK(json.kind == JsonValue::Kind::kArray && json.elements.size() == list->size(),
                  "a list is an array of its elements");
    for (std::size_t i = 0; i < list->size(); ++i) checkValue((*list)[i], json.elements[i]);
  } else {
    checkDictionary(*value.dictionary(), json);
  }
}

// Outside strings, the compact layout writes no white space.
void checkCompact(const std::string& json) {
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
    } else {
      inString = c == '"';
      QZ_FUZZ_CHECK(c != ' ' && c != '\n' && c != '\t' && c != '\r', "no white space");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qzfuzz::InputReader input(data, size);
  const std::uint8_t flags = input.byte();
  const qz::JsonLayout layout =
      (flags & 1) != 0 ? qz::JsonLayout::kCompact : qz::JsonLayout::kIndented;

  std::string json;
  const PropertyValue value =
      (flags & 2) != 0 ? PropertyValue(dictionaryOf(input, 0)) : valueOf(input, 0);
  json = (flags & 2) != 0 ? qz::jsonText(*value.dictionary(), layout) : qz::jsonText(value, layout);

  const std::optional<JsonValue> parsed = qztest::parseJson(json);
  if (!parsed) std::fprintf(stderr, "not JSON: %s\n", json.c_str());
  QZ_FUZZ_CHECK(parsed.has_value(), "the output is one valid JSON value");
  checkValue(value, *parsed);
  if (layout == qz::JsonLayout::kCompact) checkCompact(json);
  return 0;
}
