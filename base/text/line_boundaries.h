// Line boundaries: a line ends at LF, at CR, or at a CR LF pair, which counts as one
// terminator of two code units. Every line has a start, a contents end (where its
// terminator begins, or the end of the text) and an end (just after its terminator).
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "base/text/byte_blocks.h"

namespace platform {

struct LineRange {
  std::size_t start = 0;
  std::size_t contentsEnd = 0;
  std::size_t end = 0;

  bool hasTerminator() const { return contentsEnd < end; }
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

// The line that starts at `start` (at most the text's length). Works on UTF-16 text and on
// bytes alike, since only the values 0x0A and 0x0D end a line.
template <typename Char>
LineRange lineStartingAt(std::basic_string_view<Char> text, std::size_t start) {
  std::size_t i = start;
  if constexpr (std::is_same_v<Char, char>) {
    i = blocks::findTerminator(reinterpret_cast<const unsigned char*>(text.data()), i, text.size());
  } else {
    while (i < text.size() && text[i] != Char('\n') && text[i] != Char('\r')) ++i;
  }
  LineRange line{start, i, i};
  if (i < text.size()) {
    line.end =
        (text[i] == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n')) ? i + 2 : i + 1;
  }
  return line;
}

}  // namespace platform
