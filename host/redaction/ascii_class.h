// Character classes of ASCII code units, as the redactor's scanners see them. Every code
// unit from 128 up, surrogates included, is in no class, so a match never starts, ends or
// cuts inside a non-ASCII character.
#pragma once

#include <cstddef>
#include <string_view>

namespace redact {

namespace unit_class {
inline constexpr unsigned char kDigit = 1, kAlpha = 2, kHex = 4, kSeparator = 8;

// One byte of class bits per ASCII code unit, so that a scan's test of a unit is one load.
inline constexpr auto kTable = [] {
  struct Table {
    unsigned char bits[128] = {};
  } table;
  for (int c = '0'; c <= '9'; ++c) table.bits[c] = kDigit | kHex;
  for (int c = 'a'; c <= 'z'; ++c) table.bits[c] = table.bits[c - 32] = kAlpha;
  for (int c = 'a'; c <= 'f'; ++c) table.bits[c] = table.bits[c - 32] = kAlpha | kHex;
  for (const int c : {'.', '-', '_'}) table.bits[c] = kSeparator;
  return table;
}();

inline bool has(char16_t c, unsigned char bits) { return c < 128 && (kTable.bits[c] & bits) != 0; }
}  // namespace unit_class

inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool isAlpha(char16_t c) { return unit_class::has(c, unit_class::kAlpha); }
inline bool isAlnum(char16_t c) {
  return unit_class::has(c, unit_class::kAlpha | unit_class::kDigit);
}
inline bool isHexDigit(char16_t c) { return unit_class::has(c, unit_class::kHex); }
// A unit of a word: a letter, a digit, '.', '-' or '_'.
inline bool isWordUnit(char16_t c) {
  return unit_class::has(c, unit_class::kAlpha | unit_class::kDigit | unit_class::kSeparator);
}
inline int hexValue(char16_t c) { return isDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10; }
inline char16_t lowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
}
inline bool isSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// The unit at `at`, or 0 past the end: lets a scanner look ahead without a bounds test.
inline char16_t unitAt(std::u16string_view s, std::size_t at) {
  return at < s.size() ? s[at] : char16_t{0};
}

// Compares an ASCII lower-case `lower` with `s`, ignoring the case of ASCII letters in `s`.
inline bool equalsIgnoringCase(std::u16string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (lowerAscii(s[i]) != static_cast<char16_t>(static_cast<unsigned char>(lower[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace redact
