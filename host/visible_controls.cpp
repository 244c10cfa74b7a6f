// The escapes of control characters: byte by byte over well-formed UTF-8, where a C1 control
// is the two bytes C2 80 to C2 9F and every other byte below 0x20, or 0x7F, is a C0 control
// or DEL.
#include "host/visible_controls.h"

namespace qz {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscape(std::string& out, std::string_view prefix, unsigned value) {
  out += prefix;
  out += kHex[(value >> 4) & 0xF];
  out += kHex[value & 0xF];
}

bool keptRaw(std::string_view utf8, std::size_t at, ControlContext context) {
  const char c = utf8[at];
  if (c == '\t') return true;
  if (context == ControlContext::kLine) return false;
  return c == '\n' || (c == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n');
}

// The length of the well-formed UTF-8 character at the start of `bytes`, 0 when there is none.
std::size_t characterLength(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void appendVisible(std::string& out, std::string_view utf8, ControlContext context) {
  std::size_t plainFrom = 0;
  const auto flushPlain = [&](std::size_t to) {
    out.append(utf8.substr(plainFrom, to - plainFrom));
  };
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    const bool c0 = byte < 0x20 || byte == 0x7F;
    const bool c1 = byte == 0xC2 && at + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[at + 1]) <= 0x9F;
    if (!(c0 && !keptRaw(utf8, at, context)) && !c1) continue;
    flushPlain(at);
    if (c1) {
      appendEscape(out, "\\u00", static_cast<unsigned char>(utf8[at + 1]));
      ++at;
    } else {
      appendEscape(out, "\\x", byte);
    }
    plainFrom = at + 1;
  }
  flushPlain(utf8.size());
}

std::string visibleText(std::string_view utf8, ControlContext context) {
  std::string out;
  out.reserve(utf8.size());
  appendVisible(out, utf8, context);
  return out;
}

std::string visibleName(std::string_view bytes) {
  std::string wellFormed;
  wellFormed.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = characterLength(bytes);
    if (length == 0) {
      appendEscape(wellFormed, "\\x", static_cast<unsigned char>(bytes[0]));
      bytes.remove_prefix(1);
    } else {
      wellFormed.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return visibleText(wellFormed, ControlContext::kLine);
}

}  // namespace qz
