// Strict UTF-8 by a decoder of our own: every ill-formed sequence (overlong forms, encoded
// surrogates, values past U+10FFFF, truncated or stray bytes) fails the decoding, and runs of
// ASCII, most of any log, go sixteen bytes at a time.
#include "base/text/utf8.h"

#include <algorithm>
#include <bit>

#include "base/text/byte_blocks.h"
#include "base/text/surrogates.h"
#include "base/text/utf8_output.h"

namespace platform {
namespace {

// Input is decoded a piece at a time into a buffer of this many code units on the stack and
// appended from there, so the text is never filled with zeros only to be overwritten.
constexpr std::size_t kPiece = 4096;
// The longest well-formed sequence.
constexpr std::size_t kMaxSequence = 4;

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Where to end a piece of at most maxPiece bytes so that no well-formed sequence is split:
// just before a byte that is not a continuation byte. Four continuation bytes in a row are
// ill-formed wherever they stand, so looking back four bytes is enough; 0 means ill-formed.
std::size_t pieceLength(std::string_view bytes, std::size_t maxPiece) {
  if (bytes.size() <= maxPiece) return bytes.size();
  for (std::size_t back = 0; back < kMaxSequence; ++back) {
    const std::size_t end = maxPiece - back;
    if (!isContinuationByte(bytes[end])) return end;
  }
  return 0;
}

bool continues(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The allowed range of the second byte of a three- or four-byte sequence, by its lead byte
// (Unicode's table of well-formed byte sequences).
bool secondByteFits(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;  // no overlong three-byte forms
    case 0xED:
      return second >= 0x80 && second <= 0x9F;  // no surrogates
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;  // no overlong four-byte forms
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;  // nothing past U+10FFFF
    default:
      return continues(second);
  }
}

}  // namespace

Utf8Prefix decodeUtf8Prefix(std::string_view bytes, char16_t* out) {
  const auto* const first = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* p = first;
  const unsigned char* const end = p + bytes.size();
  char16_t* o = out;
  // Stops before the sequence that begins at p.
  const auto stop = [&] {
    return Utf8Prefix{static_cast<std::size_t>(p - first), static_cast<std::size_t>(o - out)};
  };
  while (p < end) {
    if (*p < 0x80) {
      if (end - p < static_cast<std::ptrdiff_t>(blocks::kBlock)) {
        *o++ = *p++;
        continue;
      }
      // The whole block is widened; only its ASCII start is kept, and the rest written over.
      // There is room: the text is never ahead of the bytes.
      const unsigned high = blocks::highBits(p);
      blocks::widen(p, o);
      const std::size_t ascii = high == 0 ? blocks::kBlock : std::countr_zero(high);
      p += ascii;
      o += ascii;
      continue;
    }
    // Lead bytes below C2 are continuation bytes or would make overlong forms.
    const unsigned char lead = *p;
    const auto left = end - p;
    if (lead < 0xE0) {
      if (lead < 0xC2 || left < 2 || !continues(p[1])) return stop();
      *o++ = static_cast<char16_t>((lead & 0x1F) << 6 | (p[1] & 0x3F));
      p += 2;
    } else if (lead < 0xF0) {
      if (left < 3 || !secondByteFits(lead, p[1]) || !continues(p[2])) return stop();
      *o++ = static_cast<char16_t>((lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
      p += 3;
    } else {
      if (lead > 0xF4 || left < 4 || !secondByteFits(lead, p[1]) || !continues(p[2]) ||
          !continues(p[3])) {
        return stop();
      }
      const char32_t c = char32_t{lead & 0x07u} << 18 | char32_t{p[1] & 0x3Fu} << 12 |
                         char32_t{p[2] & 0x3Fu} << 6 | char32_t{p[3] & 0x3Fu};
      *o++ = qz::highSurrogateOf(c);
      *o++ = qz::lowSurrogateOf(c);
      p += 4;
    }
  }
  return stop();
}

namespace {

// Decodes one piece into `out`, which has room for a code unit per byte; the number of code
// units written, or nothing when the piece is ill-formed.
std::optional<std::size_t> decodePiece(std::string_view piece, char16_t* out) {
  const Utf8Prefix prefix = decodeUtf8Prefix(piece, out);
  if (prefix.bytes != piece.size()) return std::nullopt;
  return prefix.units;
}

// UTF-8 of the text, lone surrogates replaced by `replacement` or, when it is 0, refused.
std::optional<std::string> encode(const Text& text, char32_t replacement) {
  std::string out;
  out.reserve(text.size());
  bool refused = false;
  qz::forEachCodePoint(text, [&](qz::CodePoint c) {
    if (refused) return;
    if (c.loneSurrogate && replacement == 0) {
      refused = true;
      return;
    }
    qz::appendUtf8(out, c.loneSurrogate ? replacement : c.value);
  });
  if (refused) return std::nullopt;
  return out;
}

}  // namespace

std::size_t wellFormedUtf8Length(std::string_view bytes) {
  char16_t buffer[kPiece];
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A cut that no well-formed sequence allows is past an ill-formed one, which the decoding
    // of the full piece meets.
    const std::size_t cut = pieceLength(bytes.substr(done), kPiece);
    const std::size_t piece = cut != 0 ? cut : kPiece;
    const std::size_t valid = decodeUtf8Prefix(bytes.substr(done, piece), buffer).bytes;
    done += valid;
    if (valid < piece) break;
  }
  return done;
}

namespace detail {

bool appendUtf8StrictInPieces(std::string_view bytes, Text& out, std::size_t maxPiece) {
  maxPiece = std::clamp(maxPiece, kMaxSequence, kPiece);
  const std::size_t start = out.size();
  // A UTF-8 text never needs more UTF-16 code units than it has bytes.
  out.reserve(start + bytes.size());
  char16_t buffer[kPiece];
  while (!bytes.empty()) {
    const std::size_t length = pieceLength(bytes, maxPiece);
    const std::optional<std::size_t> written =
        length == 0 ? std::nullopt : decodePiece(bytes.substr(0, length), buffer);
    if (!written) {
      out.resize(start);
      return false;
    }
    out.append(buffer, *written);
    bytes.remove_prefix(length);
  }
  return true;
}

}  // namespace detail

bool appendUtf8Strict(std::string_view bytes, Text& out) {
  return detail::appendUtf8StrictInPieces(bytes, out, kPiece);
}

std::optional<Text> decodeUtf8Strict(std::string_view bytes) {
  Text out;
  if (!appendUtf8Strict(bytes, out)) return std::nullopt;
  return out;
}

std::optional<std::string> encodeUtf8Strict(const Text& text) { return encode(text, 0); }

std::string encodeUtf8Lossy(const Text& text) { return *encode(text, 0xFFFD); }

Text textFromAscii(std::string_view ascii) { return Text(ascii.begin(), ascii.end()); }

}  // namespace platform
