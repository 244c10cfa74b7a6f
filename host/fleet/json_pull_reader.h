// A streaming JSON reader: one token at a time from bytes that arrive in chunks, so a report
// of any size is read with one chunk and the texts the caller keeps in memory, never whole.
// It accepts exactly RFC 8259 (UTF-8, no trailing commas, no comments, one value and nothing
// after it) and keeps what the JSON writer writes: a "\udc80" escape of a lone surrogate
// becomes that code unit, so a saved report reads back as it was made.
//
//   JsonPullReader reader(fileChunks(path));
//   while (reader.next() != JsonToken::kEnd) { ... reader.text() ... }
//
// Every failure (a read error, a syntax error, nesting beyond the bound) is one kError token
// with a one-line reason that names the byte where it was found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/text/text.h"

namespace qz::fleet {

using platform::Text;

// Fills `chunk` with the next bytes (empty at the end); a one-line reason when it cannot.
using ChunkSource = std::function<std::optional<std::string>(std::string& chunk)>;

enum class JsonToken {
  kBeginObject,
  kEndObject,
  kBeginArray,
  kEndArray,
  kKey,     // a member's name: text()
  kString,  // text()
  kNumber,  // number(): the literal as written
  kTrue,
  kFalse,
  kNull,
  kEnd,    // the one value has ended, and nothing but white space followed it
  kError,  // error(); every later call gives kError again
};

inline constexpr std::size_t kKeepWholeText = std::numeric_limits<std::size_t>::max();

class JsonPullReader {
 public:
  explicit JsonPullReader(ChunkSource source, std::size_t maxDepth = 256);

  // The next token. Of a key or a string, at most `keepUnits` UTF-16 code units are kept in
  // text() (the rest is read and checked, not kept; textCut() tells).
  JsonToken next(std::size_t keepUnits = kKeepWholeText);

  // After a kBeginObject or kBeginArray, reads to its end, keeping nothing; after any other
  // token, does nothing. False once an error was met.
  bool skipValue();

  const Text& text() const { return text_; }
  bool textCut() const { return textCut_; }
  // The whole text's length in UTF-8, kept or not (a lone surrogate counted as the three
  // bytes of its replacement character, as the renderers write it).
  std::uint64_t textUtf8Bytes() const { return textUtf8Bytes_; }
  const std::string& number() const { return number_; }
  const std::string& error() const { return error_; }
  // Containers open around the reader's place.
  std::size_t depth() const { return stack_.size(); }

 private:
  enum class Expect { kValue, kValueOrEnd, kKey, kKeyOrEnd, kCommaOrEnd, kDone };

  int peek();
  int get();
  bool refill();
  bool skipWhiteSpace();
  JsonToken fail(const std::string& what);
  JsonToken value(int c, std::size_t keepUnits);
  JsonToken close(int c);
  JsonToken afterValue(JsonToken token);
  bool readString(std::size_t keepUnits);
  bool readEscape(std::size_t keepUnits);
  bool readUtf8(int lead, std::size_t keepUnits);
  bool readNumber();
  bool readLiteral(const char* rest);
  void keep(char16_t unit, std::size_t keepUnits);
  void countEscaped(char16_t unit);

  ChunkSource source_;
  std::size_t maxDepth_;
  std::string chunk_;
  std::size_t position_ = 0;    // in chunk_
  std::uint64_t consumed_ = 0;  // bytes of earlier chunks
  bool atEnd_ = false;
  std::vector<bool> stack_;  // true for an object
  Expect expect_ = Expect::kValue;
  Text text_;
  bool textCut_ = false;
  std::uint64_t textUtf8Bytes_ = 0;
  bool afterHighSurrogate_ = false;  // the last unit of the text was a high surrogate
  std::string number_;
  std::string error_;
};

}  // namespace qz::fleet
