// Character classes of ASCII code units, as the redactor's scanners see them. Every code
// unit from 128 up, surrogates included, is in no class, so a match never starts, ends or
// cuts inside a non-ASCII character.
#pragma once

#include <cstddef>
#include <string_view>

namespace redact {

inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool isAlpha(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }
inline bool isAlnum(char16_t c) { return isDigit(c) || isAlpha(c); }
inline bool isHexDigit(char16_t c) {
  return isDigit(c) || ((c | 0x20) >= u'a' && (c | 0x20) <= u'f');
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
