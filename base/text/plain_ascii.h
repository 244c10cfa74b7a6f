// Runs of plain ASCII in UTF-16 text, written out as bytes in bulk: most of any log is
// printable ASCII, which every writer copies unchanged, so a writer hands each run here and
// takes only the other characters one at a time. Eight code units are looked at a time (SSE2
// where the compiler targets it, as on every x86-64; one at a time elsewhere).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Printable ASCII (U+0020 to U+007E) but for a few characters a writer escapes.
struct PlainAscii {
  char excluded[6] = {};
  std::size_t count = 0;
};

// Every printable ASCII character.
inline constexpr PlainAscii kPrintableAscii{};

// Appends the leading run of `text` whose code units are all plain, as its bytes; returns how
// many code units it took (0 when the first is not plain).
std::size_t appendPlainAscii(std::string& out, std::u16string_view text, const PlainAscii& plain);

}  // namespace platform
