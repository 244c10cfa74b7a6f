// UTF-8 encoding of code points, and display text from UTF-16.
#include "base/text/utf8_output.h"

#include "base/text/plain_ascii.h"

namespace qz {

// Writes a code point as one to four UTF-8 bytes chosen by its range, and builds display text by
// copying printable ASCII in bulk and encoding the rest singly. Surrogates are not checked when
// encoding, so callers replace them first.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC: the top four bits, then two groups of six.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8ForDisplay(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  // Printable ASCII in runs; every other code point by itself.
  for (std::size_t i = 0; i < text.size();) {
    i += platform::appendPlainAscii(out, text.substr(i), platform::kPrintableAscii);
    // The run may reach the end, where nextCodePoint would read past the text.
    if (i == text.size()) break;
    // Moves i by one or two units, so the loop advances even after an empty run.
    const CodePoint c = nextCodePoint(text, i);
    appendUtf8(out, c.loneSurrogate ? char32_t{0xFFFD} : c.value);
  }
  return out;
}

}  // namespace qz
