// The file tail collector's text path on arbitrary bytes: strict UTF-8 against a decoder of
// its own, the code page's exact round trip, the line walk against a plain split of the
// bytes, and the "..." of a cut start. The input is the tail itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"
#include "collectors/tail_text.h"
#include "fuzz/fuzz_check.h"
#include "logitem/truncation_marker.h"

namespace {

using platform::Text;

// The well-formed UTF-8 sequences by lead byte: their length and the range of their second
// byte (every further byte is 0x80-0xBF).
struct LeadRule {
  unsigned char lowLead, highLead;
  std::size_t length;
  unsigned char lowSecond, highSecond;
};
constexpr std::array<LeadRule, 9> kLeadRules = {{
    {0x00, 0x7F, 1, 0, 0},
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
}};

const LeadRule* ruleFor(unsigned char lead) {
  for (const LeadRule& rule : kLeadRules) {
    if (lead >= rule.lowLead && lead <= rule.highLead) return &rule;
  }
  return nullptr;
}

void appendUtf16(char32_t c, Text& out) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
}

// Strict UTF-8 by the table of well-formed sequences, independent of the decoder under test.
std::optional<Text> referenceUtf8(std::string_view bytes) {
  Text out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const LeadRule* rule = ruleFor(lead);
    if (rule == nullptr || bytes.size() - i < rule->length) return std::nullopt;
    char32_t c = rule->length == 1 ? lead : lead & (0x7F >> rule->length);
    for (std::size_t k = 1; k < rule->length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      const unsigned char low = k == 1 ? rule->lowSecond : 0x80;
      const unsigned char high = k == 1 ? rule->highSecond : 0xBF;
      if (next < low || next > high) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    appendUtf16(c, out);
    i += rule->length;
  }
  return out;
}

struct ByteLine {
  std::string_view contents;
  bool terminated;
};

// The bytes split after each LF, each CR not followed by LF and each CR LF pair; a last line
// without terminator (or the empty input) is a line of its own, an empty rest after a last
// terminator is none.
std::vector<ByteLine> splitLines(std::string_view bytes) {
  std::vector<ByteLine> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    lines.push_back({bytes.substr(start, i - start), true});
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size() || bytes.empty()) lines.push_back({bytes.substr(start), false});
  return lines;
}

Text referenceWalk(const std::vector<ByteLine>& lines) {
  Text out;
  for (const ByteLine& line : lines) {
    const std::optional<Text> utf8 = referenceUtf8(line.contents);
    out += utf8 ? *utf8 : platform::decodeRomanCodePage(line.contents);
    if (line.terminated) out.push_back(u'\n');
  }
  return out;
}

void checkCodePage(std::string_view bytes) {
  const Text decoded = platform::decodeRomanCodePage(bytes);
  QZ_FUZZ_CHECK(decoded.size() == bytes.size(), "the code page decodes one byte to one unit");
  QZ_FUZZ_CHECK(platform::encodeRomanCodePage(decoded) == std::string(bytes),
                "encoding decoded bytes gives them back");

  // The input's byte pairs as code units: encoding succeeds exactly when every unit is one of
  // the code page's characters, and decoding what it gives returns the units.
  static const std::array<bool, 0x10000> inCodePage = [] {
    std::array<bool, 0x10000> table{};
    for (int b = 0; b < 256; ++b) table[platform::romanCodePageCharacter(b)] = true;
    return table;
  }();
  Text units;
  bool encodable = true;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
    encodable = encodable && inCodePage[units.back()];
  }
  const std::optional<std::string> encoded = platform::encodeRomanCodePage(units);
  QZ_FUZZ_CHECK(encoded.has_value() == encodable, "encoding fails exactly on foreign units");
  if (encoded) {
    QZ_FUZZ_CHECK(platform::decodeRomanCodePage(*encoded) == units, "encoded units decode back");
  }
}

void checkUtf8(std::string_view bytes, const std::optional<Text>& reference) {
  const std::optional<Text> strict = platform::decodeUtf8Strict(bytes);
  QZ_FUZZ_CHECK(strict.has_value() == reference.has_value(), "strict UTF-8 validity");
  if (strict) {
    QZ_FUZZ_CHECK(*strict == *reference, "strict UTF-8 text");
    QZ_FUZZ_CHECK(platform::encodeUtf8Strict(*strict) == std::string(bytes),
                  "valid UTF-8 encodes back to its bytes");
  }

  // Decoding in small pieces (as very long input is) agrees, and a failure leaves the text
  // it appends to as it was.
  const std::size_t maxPiece = 4 + bytes.size() % 13;
  Text pieces = u"prefix";
  const bool valid = platform::detail::appendUtf8StrictInPieces(bytes, pieces, maxPiece);
  QZ_FUZZ_CHECK(valid == strict.has_value(), "decoding in pieces: validity");
  QZ_FUZZ_CHECK(pieces == u"prefix" + (strict ? *strict : Text()), "decoding in pieces: text");

  QZ_FUZZ_CHECK(platform::decodeUtf8OrRomanCodePage(bytes) ==
                    (reference ? *reference : platform::decodeRomanCodePage(bytes)),
                "UTF-8, else the code page for the whole input");
}

void checkLineWalk(std::string_view bytes, const Text& walk) {
  const std::vector<ByteLine> lines = splitLines(bytes);
  QZ_FUZZ_CHECK(walk == referenceWalk(lines), "the line walk against the split bytes");

  std::size_t terminators = 0;
  for (const ByteLine& line : lines) terminators += line.terminated ? 1 : 0;
  std::size_t lineFeeds = 0;
  for (char16_t c : walk) {
    lineFeeds += c == u'\n' ? 1 : 0;
    QZ_FUZZ_CHECK(c != u'\r', "the walk leaves no CR");
  }
  QZ_FUZZ_CHECK(lineFeeds == terminators, "one LF per terminator");

  // Nothing is lost: each line of the walk encodes back to the bytes of its line, as UTF-8
  // or with the code page.
  std::size_t at = 0;
  for (const ByteLine& line : lines) {
    const std::size_t end = line.terminated ? walk.find(u'\n', at) : walk.size();
    QZ_FUZZ_CHECK(end != Text::npos, "a terminated line ends in LF");
    const Text piece = walk.substr(at, end - at);
    const std::optional<std::string> asUtf8 = platform::encodeUtf8Strict(piece);
    const std::optional<std::string> asCodePage = platform::encodeRomanCodePage(piece);
    QZ_FUZZ_CHECK(asUtf8 == std::string(line.contents) || asCodePage == std::string(line.contents),
                  "a line of the walk encodes back to its bytes");
    at = end + (line.terminated ? 1 : 0);
  }
  QZ_FUZZ_CHECK(at == walk.size(), "the walk holds its lines and nothing else");
}

void checkMarker(const Text& text) {
  const Text marked = logs::markCutStart(text);
  const std::size_t lineFeed = text.find(u'\n');
  QZ_FUZZ_CHECK(marked.starts_with(logs::kTruncationMarker), "a cut text starts with the marker");
  QZ_FUZZ_CHECK(marked.substr(3) == (lineFeed == Text::npos ? text : text.substr(lineFeed)),
                "the marker replaces everything before the first LF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkCodePage(bytes);

  const std::optional<Text> reference = referenceUtf8(bytes);
  checkUtf8(bytes, reference);

  const Text walk = logs::decodeTailByLines(bytes);
  checkLineWalk(bytes, walk);

  const Text text = logs::decodeTailText(bytes);
  QZ_FUZZ_CHECK(text == (reference ? *reference : walk), "the tail: UTF-8 whole, else the walk");
  checkMarker(text);
  return 0;
}
