// Strict UTF-8: decoding fails on any ill-formed sequence (overlong forms, encoded
// surrogates, values past U+10FFFF, truncated or stray bytes); nothing is ever replaced.
// Encoding is for the edges of the system, where text leaves as UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/text/text.h"

namespace platform {

std::optional<Text> decodeUtf8Strict(std::string_view bytes);

// Appends the decoded bytes to `out` and returns true; when the bytes are not valid UTF-8,
// returns false and leaves `out` as it was. Lets a caller that decodes many pieces into
// one text do so without a text per piece.
bool appendUtf8Strict(std::string_view bytes, Text& out);

// How far some bytes are well-formed UTF-8 from their start.
struct Utf8Prefix {
  std::size_t bytes = 0;  // up to the first ill-formed sequence; all of them when none is
  std::size_t units = 0;  // the code units those bytes decode to
};

// Decodes the well-formed start of `bytes` into `out`, which must have room for one code unit
// per byte, and stops before the first ill-formed sequence. For a caller that decodes into a
// buffer of its own and goes on after a failure in its own way.
Utf8Prefix decodeUtf8Prefix(std::string_view bytes, char16_t* out);

// The length of the well-formed start of `bytes`: all of them when they are valid UTF-8.
std::size_t wellFormedUtf8Length(std::string_view bytes);

// UTF-8 of the text; nothing when it holds a lone surrogate code unit, which UTF-8 cannot
// carry. For text that must arrive unchanged, such as a path to open.
std::optional<std::string> encodeUtf8Strict(const Text& text);

// UTF-8 of the text; a lone surrogate code unit, which UTF-8 cannot carry, becomes U+FFFD.
std::string encodeUtf8Lossy(const Text& text);

namespace detail {
// appendUtf8Strict with the input decoded in pieces of at most `maxPiece` bytes (at least
// 4), cut so that no well-formed sequence is split. appendUtf8Strict goes this way, so that
// the text's room is filled only as far as the decoding gets; tests use small pieces to
// check the cutting.
bool appendUtf8StrictInPieces(std::string_view bytes, Text& out, std::size_t maxPiece);
}  // namespace detail

// Text from ASCII, for fixed texts of the program.
Text textFromAscii(std::string_view ascii);

}  // namespace platform
