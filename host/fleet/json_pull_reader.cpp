// The reader is a small state machine over a stack of open containers; what may come next
// is decided by `expect_` alone, so every token is checked where it stands.
#include "host/fleet/json_pull_reader.h"

#include <algorithm>

namespace qz::fleet {
namespace {

// Turns chunks of bytes into checked JSON tokens, one per call of next(). next() skips white
// space, looks at one byte through peek(), which calls refill() when the chunk is used up, and
// passes on to close(), value() or readString() as `expect_` allows. A finished value goes through
// afterValue(), which sets the next expectation from the stack; a syntax error goes through
// fail(), which ends all reading. Bytes are looked at first and taken by moving `position_`, so an
// error can name the byte at fault. `text_` and `number_` are reused, so a caller must copy what
// it needs before reading on.
constexpr std::size_t kMaxNumberLength = 400;

bool isContinuation(int byte) { return byte >= 0x80 && byte <= 0xBF; }

// Gives -1 for anything else, including the -1 that peek() returns at the end of the text.
int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

JsonPullReader::JsonPullReader(ChunkSource source, std::size_t maxDepth)
    : source_(std::move(source)), maxDepth_(maxDepth) {}

bool JsonPullReader::refill() {
  if (atEnd_) return false;
  // Added before the chunk is cleared, so that `consumed_ + position_` stays the offset in the
  // whole text: after a first chunk of 1000 bytes, the second one's first byte is 1000.
  consumed_ += chunk_.size();
  chunk_.clear();
  position_ = 0;
  if (std::optional<std::string> problem = source_(chunk_)) {
    atEnd_ = true;
    // The source's own reason is stored without a byte offset. fail() will not overwrite it, so
    // callers may treat a failed read like the end of the text.
    error_ = *problem;
    return false;
  }
  // An empty chunk means the end, and the flag keeps the source from being asked again.
  if (chunk_.empty()) atEnd_ = true;
  return !chunk_.empty();
}

int JsonPullReader::peek() {
  if (position_ == chunk_.size() && !refill()) return -1;
  // The cast keeps byte 0xFF at 255; as a signed char it could be mistaken for the -1 that means
  // the end.
  return static_cast<unsigned char>(chunk_[position_]);
}

int JsonPullReader::get() {
  const int c = peek();
  if (c >= 0) ++position_;
  return c;
}

bool JsonPullReader::skipWhiteSpace() {
  for (;;) {
    const int c = peek();
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c >= 0;
    ++position_;
  }
}

JsonToken JsonPullReader::fail(const std::string& what) {
  // Only the first error is kept. The offset has to be taken before the lines below reset the
  // position.
  if (error_.empty()) {
    error_ = "at byte " + std::to_string(consumed_ + position_) + ": " + what;
  }
  expect_ = Expect::kDone;
  // With no chunk and the end flag set, peek() gives -1 from now on, so no more input is read
  // after an error.
  atEnd_ = true;
  chunk_.clear();
  position_ = 0;
  stack_.clear();
  return JsonToken::kError;
}

JsonToken JsonPullReader::next(std::size_t keepUnits) {
  if (!error_.empty()) return JsonToken::kError;
  for (;;) {
    const bool more = skipWhiteSpace();
    // A failed read also looks like the end of the text. Without this test, one that comes after
    // the complete value would be reported as kEnd.
    if (!error_.empty()) return JsonToken::kError;
    const int c = peek();
    if (expect_ == Expect::kDone) {
      return more ? fail("more text after the value") : JsonToken::kEnd;
    }
    if (!more) return fail(stack_.empty() ? "no value" : "the text ends inside a value");
    switch (expect_) {
      case Expect::kCommaOrEnd:
        if (c == ',') {
          ++position_;
          // After a comma a key or value is required, with no closing bracket allowed: in "[1,]"
          // the ']' reaches value() and fails.
          expect_ = stack_.back() ? Expect::kKey : Expect::kValue;
          continue;
        }
        // The stack cannot be empty here, because afterValue() sets kCommaOrEnd only while a
        // container is open.
        return close(c);
      case Expect::kKeyOrEnd:
        if (c == '}') return close(c);
        [[fallthrough]];
      case Expect::kKey:
        if (c != '"') return fail("a member's name is not a string");
        ++position_;
        if (!readString(keepUnits)) return JsonToken::kError;
        // The colon is taken together with the key, so the call after a kKey token gives the
        // member's value.
        if (!skipWhiteSpace() || peek() != ':') return fail("no ':' after a member's name");
        ++position_;
        expect_ = Expect::kValue;
        return JsonToken::kKey;
      case Expect::kValueOrEnd:
        if (c == ']') return close(c);
        [[fallthrough]];
      case Expect::kValue:
        return value(c, keepUnits);
      case Expect::kDone:
        break;
    }
    return fail("unexpected text");
  }
}

// Needs an open container. The byte must match the innermost one, so "[1}" fails here.
JsonToken JsonPullReader::close(int c) {
  const bool object = stack_.back();
  if (c != (object ? '}' : ']')) {
    return fail(object ? "expected ',' or '}' in an object" : "expected ',' or ']' in an array");
  }
  ++position_;
  stack_.pop_back();
  return afterValue(object ? JsonToken::kEndObject : JsonToken::kEndArray);
}

// In "[1]" the number leaves one container open, so a comma or an end may follow; the ']' empties
// the stack, and then only white space may follow.
JsonToken JsonPullReader::afterValue(JsonToken token) {
  expect_ = stack_.empty() ? Expect::kDone : Expect::kCommaOrEnd;
  return token;
}

JsonToken JsonPullReader::value(int c, std::size_t keepUnits) {
  if (c == '{' || c == '[') {
    // Tested before the push: with a bound of 256, the 257th nested container fails, while plain
    // values inside the 256th are still read.
    if (stack_.size() >= maxDepth_) {
      return fail("nested deeper than " + std::to_string(maxDepth_) + " levels");
    }
    ++position_;
    stack_.push_back(c == '{');
    expect_ = c == '{' ? Expect::kKeyOrEnd : Expect::kValueOrEnd;
    return c == '{' ? JsonToken::kBeginObject : JsonToken::kBeginArray;
  }
  if (c == '"') {
    ++position_;
    if (!readString(keepUnits)) return JsonToken::kError;
    return afterValue(JsonToken::kString);
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    if (!readNumber()) return JsonToken::kError;
    return afterValue(JsonToken::kNumber);
  }
  // readLiteral() stops on the first byte that differs, and the final fail() reports that place:
  // "trux" gives "at byte 3".
  if (c == 't' && readLiteral("true")) return afterValue(JsonToken::kTrue);
  if (c == 'f' && readLiteral("false")) return afterValue(JsonToken::kFalse);
  if (c == 'n' && readLiteral("null")) return afterValue(JsonToken::kNull);
  return fail("no JSON value here");
}

bool JsonPullReader::skipValue() {
  const std::size_t outer = stack_.size();
  if (outer == 0 || !error_.empty()) return error_.empty();
  // Only right after a container's opening token is the reader inside it.
  if (expect_ != Expect::kKeyOrEnd && expect_ != Expect::kValueOrEnd) return true;
  // `outer` counts the container itself, so the loop ends once its closing token is taken. For the
  // array in {"a": [1, 2]} `outer` is 2, and reading stops with one container open.
  while (stack_.size() >= outer) {
    if (next(0) == JsonToken::kError) return false;
  }
  return true;
}

void JsonPullReader::keep(char16_t unit, std::size_t keepUnits) {
  if (text_.size() < keepUnits) {
    text_.push_back(unit);
  } else {
    textCut_ = true;
  }
}

// A unit from an escape: a pair of surrogate escapes is one character of four bytes.
void JsonPullReader::countEscaped(char16_t unit) {
  const bool high = unit >= 0xD800 && unit <= 0xDBFF;
  const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
  if (low && afterHighSurrogate_) {
    textUtf8Bytes_ += 1;  // the high one counted three
  } else {
    textUtf8Bytes_ += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
  }
  afterHighSurrogate_ = high;
}

// Starts after the opening quote and takes the closing one. Beyond `keepUnits` the text is still
// checked and its bytes counted; it is just not stored.
bool JsonPullReader::readString(std::size_t keepUnits) {
  text_.clear();
  textCut_ = false;
  textUtf8Bytes_ = 0;
  afterHighSurrogate_ = false;
  // Each byte is looked at before it is taken, so an error names the byte at fault.
  for (;;) {
    // Plain ASCII is taken a run at a time from the chunk.
    std::size_t end = position_;
    // The scan stays within the current chunk; peek() below fetches the next one when the run
    // reaches its end.
    while (end < chunk_.size()) {
      const auto byte = static_cast<unsigned char>(chunk_[end]);
      if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') break;
      ++end;
    }
    if (end > position_) {
      const std::size_t run = end - position_;
      const std::size_t room = text_.size() < keepUnits ? keepUnits - text_.size() : 0;
      // With `keepUnits` 5, four units stored and a run of three, one unit is kept, the text is
      // marked as cut, and all three bytes are counted.
      const std::size_t kept = std::min(run, room);
      // Copying char into char16_t is right only because every byte of the run is below 0x80.
      text_.append(chunk_.begin() + static_cast<std::ptrdiff_t>(position_),
                   chunk_.begin() + static_cast<std::ptrdiff_t>(position_ + kept));
      if (kept < run) textCut_ = true;
      textUtf8Bytes_ += run;
      afterHighSurrogate_ = false;
      position_ = end;
    }
    const int c = peek();
    if (c < 0) {
      fail("the text ends inside a string");
      return false;
    }
    if (c < 0x20) {
      fail("a control character inside a string");
      return false;
    }
    ++position_;
    if (c == '"') return true;
    if (c == '\\') {
      if (!readEscape(keepUnits)) return false;
    } else if (c >= 0x80) {
      if (!readUtf8(c, keepUnits)) return false;
    } else {
      // Reached when peek() has just fetched a new chunk that starts with plain ASCII; the rest of
      // it is taken as a run on the next turn.
      keep(static_cast<char16_t>(c), keepUnits);
      ++textUtf8Bytes_;
      afterHighSurrogate_ = false;
    }
  }
}

// The backslash has been taken already. The character after it is taken only once it is known to
// be valid, so an error points at it.
bool JsonPullReader::readEscape(std::size_t keepUnits) {
  const int c = peek();
  char16_t unit = 0;
  switch (c) {
    case '"':
    case '\\':
    case '/':
      unit = static_cast<char16_t>(c);
      break;
    case 'b':
      unit = u'\b';
      break;
    case 'f':
      unit = u'\f';
      break;
    case 'n':
      unit = u'\n';
      break;
    case 'r':
      unit = u'\r';
      break;
    case 't':
      unit = u'\t';
      break;
    case 'u':
      // Each escape is one code unit: a pair written as two escapes comes back as the pair,
      // a lone surrogate as itself.
      ++position_;
      for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(peek());
        if (digit < 0) {
          fail("a \\u escape without four hex digits");
          return false;
        }
        ++position_;
        // Four digits fill the 16 bits exactly: d83d grows as 0xD, 0xD8, 0xD83, 0xD83D.
        unit = static_cast<char16_t>(unit * 16 + digit);
      }
      keep(unit, keepUnits);
      countEscaped(unit);
      return true;
    default:
      fail(c < 0 ? "the text ends inside a string" : "an unknown escape in a string");
      return false;
  }
  ++position_;
  keep(unit, keepUnits);
  countEscaped(unit);
  return true;
}

bool JsonPullReader::readUtf8(int lead, std::size_t keepUnits) {
  // The well-formed sequences of Unicode's table 3-7: no overlong form, no surrogate, nothing
  // past U+10FFFF.
  int count = 0;
  // These bounds narrow only the first byte after the lead; later ones may be anything from 0x80
  // to 0xBF.
  int low = 0x80, high = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    --position_;  // the lead byte itself is at fault
    fail("a byte that is not UTF-8 inside a string");
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const int byte = peek();
    if (!isContinuation(byte) || (i == 0 && (byte < low || byte > high))) {
      fail("a byte that is not UTF-8 inside a string");
      return false;
    }
    ++position_;
    // Each further byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 0x29 = 0xE9.
    code = (code << 6) | static_cast<char32_t>(byte & 0x3F);
  }
  textUtf8Bytes_ += static_cast<std::uint64_t>(count) + 1;
  afterHighSurrogate_ = false;
  if (code >= 0x10000) {
    // The pair is stored whole or not at all, so the limit does not leave half of a character that
    // came as four bytes.
    if (text_.size() + 2 > keepUnits) {
      textCut_ = true;
      return true;
    }
    code -= 0x10000;
    // For U+1F600 the rest is 0xF600: the upper ten bits give 0xD83D, the lower ten 0xDE00.
    keep(static_cast<char16_t>(0xD800 + (code >> 10)), keepUnits);
    keep(static_cast<char16_t>(0xDC00 + (code & 0x3FF)), keepUnits);
  } else {
    keep(static_cast<char16_t>(code), keepUnits);
  }
  return true;
}

bool JsonPullReader::readNumber() {
  number_.clear();
  const auto take = [this] {
    number_ += static_cast<char>(get());
    return number_.size() <= kMaxNumberLength;
  };
  const auto digits = [&] {
    if (peek() < '0' || peek() > '9') return false;
    while (peek() >= '0' && peek() <= '9') {
      if (!take()) return false;
    }
    return true;
  };
  if (peek() == '-') take();
  // A leading zero stands alone, as JSON demands. In "01" the 1 is left over and caught by the
  // check at the end.
  if (peek() == '0') {
    take();
  } else if (!digits()) {
    fail("a number without digits");
    return false;
  }
  if (peek() == '.') {
    take();
    if (!digits()) {
      fail("a number without digits after its point");
      return false;
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    take();
    if (peek() == '+' || peek() == '-') take();
    if (!digits()) {
      fail("a number without digits in its exponent");
      return false;
    }
  }
  if (number_.size() > kMaxNumberLength) {
    fail("a number longer than " + std::to_string(kMaxNumberLength) + " characters");
    return false;
  }
  // Without this look ahead, "01" would first come out as the number 0 and fail only at the next
  // token.
  const int after = peek();
  if ((after >= '0' && after <= '9') || after == '.' || after == 'e' || after == 'E' ||
      (after >= 'a' && after <= 'z')) {
    fail("a malformed number");
    return false;
  }
  return true;
}

// On a mismatch the matching bytes stay taken, so the caller must fail and not try another word.
bool JsonPullReader::readLiteral(const char* word) {
  for (const char* c = word; *c != '\0'; ++c) {
    if (peek() != static_cast<unsigned char>(*c)) return false;
    ++position_;
  }
  return true;
}

}  // namespace qz::fleet
