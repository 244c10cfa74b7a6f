// UTF-16 text on its way out as UTF-8. A surrogate pair is one code point; a surrogate code
// unit without its partner cannot be written as UTF-8, so each writer decides what becomes
// of it (the host's JSON writer escapes it, its text renderer and the platform's lossy
// encoder show U+FFFD, the strict encoder refuses the text).
#pragma once

#include <string>
#include <string_view>

#include "base/text/surrogates.h"

namespace qz {

struct CodePoint {
  char32_t value;
  bool loneSurrogate;  // `value` is then the lone code unit itself
};

template <typename Visit>
void forEachCodePoint(std::u16string_view text, Visit&& visit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      visit(CodePoint{codePointOfSurrogates(unit, text[i + 1]), false});
      ++i;
    } else {
      visit(CodePoint{unit, isSurrogate(unit)});
    }
  }
}

// The code point at `i` (a surrogate pair, or one code unit), with `i` moved past it.
inline CodePoint nextCodePoint(std::u16string_view text, std::size_t& i) {
  const char16_t unit = text[i++];
  if (isHighSurrogate(unit) && i < text.size() && isLowSurrogate(text[i])) {
    return CodePoint{codePointOfSurrogates(unit, text[i++]), false};
  }
  return CodePoint{unit, isSurrogate(unit)};
}

// Appends the UTF-8 bytes of a code point that is not a surrogate.
void appendUtf8(std::string& out, char32_t codePoint);

// UTF-8 for people to read: each lone surrogate becomes U+FFFD.
std::string utf8ForDisplay(std::u16string_view text);

}  // namespace qz
