// The escapes, and the walk over UTF-8 that copies runs of plain bytes whole.
#include "base/text/json_string.h"

namespace platform {

void appendJsonEscape(std::string& out, char32_t codePoint, const JsonEscapePolicy& policy) {
  switch (codePoint) {
    case u'"':
      out += "\\\"";
      return;
    case u'\\':
      out += "\\\\";
      return;
    case u'\n':
      out += "\\n";
      return;
    case u'\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (policy.shortControlForms) {
    switch (codePoint) {
      case u'\b':
        out += "\\b";
        return;
      case u'\f':
        out += "\\f";
        return;
      case u'\r':
        out += "\\r";
        return;
      default:
        break;
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(codePoint >> shift) & 0xF];
}

void appendJsonEscapedUtf8(std::string& out, std::string_view text,
                           const JsonEscapePolicy& policy) {
  std::size_t plain = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Beyond ASCII only two leads start what a policy may escape: 0xC2 the C1 controls, 0xE2
    // the two separators; every other sequence is copied as it is.
    char32_t codePoint = lead;
    std::size_t length = 1;
    if (lead >= 0x80) {
      if (lead == 0xC2 && i + 1 < text.size()) {
        codePoint = char32_t{lead & 0x1Fu} << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        length = 2;
      } else if (lead == 0xE2 && i + 2 < text.size()) {
        codePoint = char32_t{lead & 0x0Fu} << 12 |
                    char32_t{static_cast<unsigned char>(text[i + 1]) & 0x3Fu} << 6 |
                    (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        length = 3;
      } else {
        continue;
      }
    }
    if (!jsonNeedsEscape(codePoint, policy)) {
      i += length - 1;
      continue;
    }
    out.append(text.substr(plain, i - plain));
    appendJsonEscape(out, codePoint, policy);
    i += length - 1;
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

}  // namespace platform
