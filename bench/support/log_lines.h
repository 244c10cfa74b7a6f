// Log text for the benchmarks' fixtures.
#pragma once

#include <string>

namespace qzbench {

// Log lines, some valid UTF-8 and some not (a lone 0xA5, Latin-1 accents), LF and CR LF, so
// that a tail of them takes the line walk; exactly `size` bytes.
inline std::string mixedLines(std::size_t size) {
  const std::string lines[] = {
      "Dec 22 15:46:37 host daemon[412]: connection from 10.0.0.7 accepted\n",
      "Dec 22 15:46:38 host daemon[412]: caf\xC3\xA9 \xE2\x82\xAC r\xC3\xA9sum\xC3\xA9 ok\r\n",
      "Dec 22 15:46:39 host daemon[412]: legacy \xA5 bullet in an old line\n",
      "Dec 22 15:46:40 host daemon[412]: d\xE9j\xE0 vu, Latin-1 bytes\r\n",
  };
  std::string out;
  out.reserve(size + 128);
  for (std::size_t i = 0; out.size() < size; ++i) out += lines[i % 4];
  out.resize(size);
  return out;
}

}  // namespace qzbench
