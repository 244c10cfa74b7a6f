// Escaping of command-line bytes for messages.
#include "base/options/visible_text.h"

namespace qz::cli {

// Copies printable ASCII and writes each other byte as four characters, a line feed as \x0A.
std::string visibleText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, byte 0xE9 would be negative and index kHex out of range.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown;
}

std::string quotedText(std::string_view bytes) { return "'" + visibleText(bytes) + "'"; }

}  // namespace qz::cli
