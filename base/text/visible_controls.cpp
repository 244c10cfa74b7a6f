// The escapes of control characters: byte by byte over well-formed UTF-8, where a C1 control
// is the two bytes C2 80 to C2 9F and every other byte below 0x20, or 0x7F, is a C0 control
// or DEL.
#include "base/text/visible_controls.h"

#include "base/text/utf8.h"

namespace platform {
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

void appendVisibleBytes(std::string& out, std::string_view bytes, std::string_view lineBreak) {
  while (!bytes.empty()) {
    const std::size_t good = wellFormedUtf8Length(bytes);
    for (std::string_view run = bytes.substr(0, good);;) {
      const std::size_t lineFeed = run.find('\n');
      appendVisible(out, run.substr(0, lineFeed), ControlContext::kLine);
      if (lineFeed == std::string_view::npos) break;
      out += lineBreak;
      run.remove_prefix(lineFeed + 1);
    }
    if (good == bytes.size()) break;
    appendEscape(out, "\\x", static_cast<unsigned char>(bytes[good]));
    bytes.remove_prefix(good + 1);
  }
}

std::string visibleName(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  appendVisibleBytes(out, bytes, "\\x0a");
  return out;
}

}  // namespace platform
