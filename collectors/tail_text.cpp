// Tail text: decoding and the truncation marker, on bytes and text alone, written straight
// into the text: no second copy, and no text moved to make room for the marker.
#include "collectors/tail_text.h"

#include <algorithm>

#include "base/text/byte_blocks.h"
#include "base/text/line_boundaries.h"
#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"
#include "logitem/truncation_marker.h"

namespace logs {

namespace {

// Each line's contents decoded as UTF-8 where they are valid, else with the code page, and one
// LF for each terminator, into `out`, which has room for a code unit per byte; the code units
// written.
std::size_t walkLines(std::string_view bytes, char16_t* out) {
  std::size_t written = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const platform::LineRange line = platform::lineStartingAt(bytes, at);
    const std::string_view contents = bytes.substr(line.start, line.contentsEnd - line.start);
    const platform::Utf8Prefix utf8 = platform::decodeUtf8Prefix(contents, out + written);
    if (utf8.bytes == contents.size()) {
      written += utf8.units;
    } else {
      platform::decodeRomanCodePageInto(contents, out + written);
      written += contents.size();
    }
    if (line.hasTerminator()) out[written++] = u'\n';
    at = line.end;
  }
  return written;
}

// The text of a tail, built in place: the marker's cut is found in the bytes, and only what the
// text keeps is decoded, straight into it. The tail is first taken as valid UTF-8 as a whole,
// which keeps its terminators, so the text's first LF is the first LF byte; should some line
// prove not to be valid, the walk writes the text anew, and the first LF then comes from the
// first terminator of any kind. Neither decoding makes more code units than bytes, and a
// terminator makes at most one.
Text decodeTail(std::string_view bytes, bool alwaysByLines, bool marker) {
  const std::size_t front = marker ? kTruncationMarker.size() : 0;
  // Where the kept part begins: the source of the text's first LF when marked, else 0.
  const auto keptFrom = [&](std::size_t lineFeed) {
    return lineFeed < bytes.size() ? lineFeed : 0;
  };
  Text text;
  if (!alwaysByLines) {
    const std::size_t from = marker ? keptFrom(bytes.find('\n')) : 0;
    text.resize(front + bytes.size() - from);
    const std::string_view kept = bytes.substr(from);
    if (platform::wellFormedUtf8Length(bytes.substr(0, from)) == from) {
      const platform::Utf8Prefix valid = platform::decodeUtf8Prefix(kept, text.data() + front);
      if (valid.bytes == kept.size()) {
        kTruncationMarker.copy(text.data(), front);
        text.resize(front + valid.units);
        return text;
      }
    }
  }
  // The walk from a terminator starts with an empty line, which gives that terminator's LF.
  const std::size_t from =
      marker ? keptFrom(platform::blocks::findTerminator(
                   reinterpret_cast<const unsigned char*>(bytes.data()), 0, bytes.size()))
             : 0;
  text.resize(front + bytes.size() - from);
  kTruncationMarker.copy(text.data(), front);
  text.resize(front + walkLines(bytes.substr(from), text.data() + front));
  return text;
}

}  // namespace

Text decodeTailText(std::string_view bytes) { return decodeTail(bytes, false, false); }

Text decodeTailByLines(std::string_view bytes) { return decodeTail(bytes, true, false); }

Text tailText(std::string_view bytes, bool cutStart) { return decodeTail(bytes, false, cutStart); }

Text markCutStart(Text text) {
  const std::size_t firstLineFeed = text.find(u'\n');
  text.replace(0, firstLineFeed == Text::npos ? 0 : firstLineFeed, kTruncationMarker);
  return text;
}

}  // namespace logs
