// Showing stored bytes on a terminal, controls escaped.
#include "tools/terminal_text.h"

#include "platform/text/utf8.h"

namespace vektools {
namespace {

// Turns bytes into printable text in two layers. appendVisible cuts the input into well-formed
// UTF-8 runs and single stray bytes; appendWellFormed escapes the controls inside a run. Both
// append to the caller's string.
constexpr char kHex[] = "0123456789abcdef";

void appendHex(const char* prefix, unsigned char byte, std::string& out) {
  out += prefix;
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Well-formed UTF-8, with the controls escaped.
void appendWellFormed(std::string_view text, std::string_view lineBreak, std::string& out) {
  // Start of the run not yet copied; unescaped bytes are appended in one piece when a control or
  // the end is met.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F are encoded as C2 80 to C2 9F. Reading i + 1 needs well-formed text, where
    // C2 is never last.
    const bool c1 = c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if ((c >= 0x20 && c != 0x7F && !c1) || c == '\t') continue;
    out.append(text.substr(plain, i - plain));
    if (c1) {
      appendHex("\\u00", static_cast<unsigned char>(text[++i]), out);
    } else if (c == '\n') {
      out += lineBreak;
    } else {
      appendHex("\\x", c, out);
    }
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

}  // namespace

void appendVisible(std::string_view bytes, std::string_view lineBreak, std::string& out) {
  while (!bytes.empty()) {
    const std::size_t good = platform::wellFormedUtf8Length(bytes);
    appendWellFormed(bytes.substr(0, good), lineBreak, out);
    // Leaves before bytes[good] would be read past the end.
    if (good == bytes.size()) break;
    appendHex("\\x", static_cast<unsigned char>(bytes[good]), out);
    bytes.remove_prefix(good + 1);
  }
}

}  // namespace vektools
