// The inside of a JSON string, one escaper for every JSON the programs write, with what it
// escapes as a parameter: the report's JSON keeps every character but those JSON itself
// forbids; the store tools' JSON also escapes what could act on a terminal or that
// JavaScript refuses in a string, since it is read at a terminal line by line.
//
//   appendJsonEscapedUtf8(out, "a\tb\xC2\x85", kMessageJsonEscapes);  // a\tb\u0085
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct JsonEscapePolicy {
  // \b, \f and \r in their short forms, else as \u0008, \u000c, \u000d; \n and \t are always
  // short.
  bool shortControlForms;
  // DEL, the C1 controls and U+2028 and U+2029 escaped too.
  bool escapeTerminalControls;
};

// The report's JSON (the host's writer).
inline constexpr JsonEscapePolicy kReportJsonEscapes{true, false};
// The messages' JSON of the store tools.
inline constexpr JsonEscapePolicy kMessageJsonEscapes{false, true};

// Whether a code point (not a surrogate) needs an escape inside a JSON string.
constexpr bool jsonNeedsEscape(char32_t codePoint, const JsonEscapePolicy& policy) {
  if (codePoint < 0x20 || codePoint == u'"' || codePoint == u'\\') return true;
  if (!policy.escapeTerminalControls) return false;
  return (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029;
}

// The escape of one code point that needs one, or of a lone surrogate code unit ("\udc80"):
// hex digits in lower case.
void appendJsonEscape(std::string& out, char32_t codePoint, const JsonEscapePolicy& policy);

// Well-formed UTF-8 as the inside of a JSON string: copied but for what needs an escape.
void appendJsonEscapedUtf8(std::string& out, std::string_view wellFormedUtf8,
                           const JsonEscapePolicy& policy);

}  // namespace platform
