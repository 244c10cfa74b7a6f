// Recursive descent over the JSON grammar, failing at the first byte that does not fit.
#include "tests/host/support/json_reader.h"

namespace qztest {
namespace {

// A single cursor, pos_, moves forward through the text, and each method consumes what it accepts.
// A failed method does not put the cursor back, so a failure has to be passed up until the whole
// parse is abandoned.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The text must hold exactly one value, with space allowed around it: "1 2" fails because the
  // cursor stops before the 2.
  std::optional<JsonValue> document() {
    std::optional<JsonValue> value = this->value();
    skipSpace();
    if (!value || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Bounds the recursion through value(), and so the stack: 200 nested arrays are read, a 201st
  // fails.
  static constexpr int kMaxDepth = 200;

  bool atEnd() const { return pos_ >= text_.size(); }
  // The '\0' given at the end looks like a real NUL byte, which is why consume() asks atEnd() as
  // well.
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  bool consume(char c) {
    if (peek() != c || atEnd()) return false;
    ++pos_;
    return true;
  }
  // What follows the word is not looked at: in "truex" the word is taken and the caller then fails
  // on the x.
  bool consumeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  void skipSpace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
      ++pos_;
    }
  }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  std::optional<JsonValue> value() {
    // depth_ is not lowered on this return, which does no harm since the failure ends the parse.
    if (++depth_ > kMaxDepth) return std::nullopt;
    skipSpace();
    std::optional<JsonValue> result;
    JsonValue v;
    switch (peek()) {
      case '{':
        result = object();
        break;
      case '[':
        result = array();
        break;
      case '"':
        v.kind = JsonValue::Kind::kString;
        if (string(v.string)) result = std::move(v);
        break;
      case 't':
      case 'f':
        v.kind = JsonValue::Kind::kBool;
        v.boolean = peek() == 't';
        if (consumeWord(v.boolean ? "true" : "false")) result = std::move(v);
        break;
      case 'n':
        // v goes out as constructed, so null is the kind a new JsonValue starts with.
        if (consumeWord("null")) result = std::move(v);
        break;
      // Stray bytes and the end of the text land here too, and fail because number() finds no
      // digit.
      default:
        v.kind = JsonValue::Kind::kNumber;
        if (number(v.number)) result = std::move(v);
    }
    --depth_;
    return result;
  }

  // Members keep their order in the text, and repeated names are all kept. After a comma a string
  // has to follow, so a trailing comma fails.
  std::optional<JsonValue> object() {
    JsonValue v;
    v.kind = JsonValue::Kind::kObject;
    consume('{');
    skipSpace();
    if (consume('}')) return v;
    do {
      skipSpace();
      std::u16string key;
      if (!string(key)) return std::nullopt;
      skipSpace();
      if (!consume(':')) return std::nullopt;
      std::optional<JsonValue> member = value();
      if (!member) return std::nullopt;
      v.members.push_back(JsonMember{std::move(key), std::move(*member)});
      skipSpace();
    } while (consume(','));
    if (!consume('}')) return std::nullopt;
    return v;
  }

  // In "[1,]" the call to value() after the comma meets the bracket and fails, so a trailing comma
  // is refused here too.
  std::optional<JsonValue> array() {
    JsonValue v;
    v.kind = JsonValue::Kind::kArray;
    consume('[');
    skipSpace();
    if (consume(']')) return v;
    do {
      std::optional<JsonValue> element = value();
      if (!element) return std::nullopt;
      v.elements.push_back(std::move(*element));
      skipSpace();
    } while (consume(','));
    if (!consume(']')) return std::nullopt;
    return v;
  }

  bool digits() {
    const std::size_t start = pos_;
    while (isDigit(peek()) && !atEnd()) ++pos_;
    return pos_ > start;
  }

  // The number is checked but not converted: "-0.50e+3" is handed on as those same characters, so
  // no precision is lost.
  bool number(std::string& literal) {
    const std::size_t start = pos_;
    consume('-');
    if (consume('0')) {
      // A leading zero must stand alone before the fraction or exponent: "0.5" passes, "01" does
      // not.
      if (isDigit(peek())) return false;
    } else if (!digits()) {
      return false;
    }
    if (consume('.') && !digits()) return false;
    if (consume('e') || consume('E')) {
      if (!consume('+')) consume('-');
      if (!digits()) return false;
    }
    literal = std::string(text_.substr(start, pos_ - start));
    return true;
  }

  // Each digit shifts the earlier ones up four bits: "00e9" gives 14 * 16 + 9 = 233.
  std::optional<unsigned> hex4() {
    if (pos_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      value <<= 4;
      if (isDigit(c))
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else
        return std::nullopt;
    }
    return value;
  }

  bool escape(std::u16string& out) {
    static constexpr std::string_view kFrom = "\"\\/bfnrt";
    static constexpr std::u16string_view kTo = u"\"\\/\b\f\n\r\t";
    const char c = peek();
    ++pos_;
    if (const std::size_t i = kFrom.find(c); i != std::string_view::npos && c != '\0') {
      out.push_back(kTo[i]);
      return true;
    }
    if (c != 'u') return false;
    const std::optional<unsigned> unit = hex4();
    if (!unit) return false;
    out.push_back(static_cast<char16_t>(*unit));
    return true;
  }

  // One UTF-8 sequence, strictly: no overlong forms, no surrogates, nothing past U+10FFFF.
  bool utf8(std::u16string& out) {
    const auto lead = static_cast<unsigned char>(text_[pos_]);
    std::size_t length = 0;
    char32_t c = 0;
    // The smallest code point that needs this length. The bytes C0 80 decode to 0, below 0x80, and
    // are refused as overlong.
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      c = lead & 0x1F;
      least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      c = lead & 0x0F;
      least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      c = lead & 0x07;
      least = 0x10000;
    } else
      return false;
    if (pos_ + length > text_.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text_[pos_ + i]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    pos_ += length;
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // For U+1F600 the remainder is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten,
      // 0x200, give 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    return true;
  }

  // On failure `out` may hold the part read so far; the callers drop it.
  bool string(std::u16string& out) {
    if (!consume('"')) return false;
    while (!atEnd()) {
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return true;
      }
      // Raw control characters, line feeds included, have to be written as escapes.
      if (c < 0x20) return false;
      if (c == '\\') {
        ++pos_;
        if (atEnd() || !escape(out)) return false;
      } else if (!utf8(out)) {
        return false;
      }
    }
    return false;
  }

  // Only a view, so the text must outlive the Reader; the values built from it own their strings.
  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

// The first of several members with the same name wins. The pointer refers into this value and is
// valid only while `members` stays unchanged.
const JsonValue* JsonValue::member(std::u16string_view key) const {
  for (const JsonMember& m : members) {
    if (m.name == key) return &m.value;
  }
  return nullptr;
}

std::optional<JsonValue> parseJson(std::string_view text) { return Reader(text).document(); }

}  // namespace qztest
