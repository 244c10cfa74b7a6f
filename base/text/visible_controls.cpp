// The escapes of control characters over well-formed UTF-8, where a C1 control
// is the two bytes C2 80 to C2 9F and every other byte below 0x20, or 0x7F, is a C0 control
// or DEL.
#include "base/text/visible_controls.h"

#include <bit>

#include "base/text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first byte at or after `at` that may begin a control: a C0 control, DEL, or the lead
// byte 0xC2 of a C1 control; `bytes.size()` when there is none. Sixteen bytes at a time.
std::size_t nextCandidate(std::string_view bytes, std::size_t at) {
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
#if defined(__SSE2__)
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i c1Lead = _mm_set1_epi8(static_cast<char>(0xC2));
  for (; size - at >= 16; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i found =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(block, lastControl), lastControl),
                     _mm_or_si128(_mm_cmpeq_epi8(block, del), _mm_cmpeq_epi8(block, c1Lead)));
    if (const auto bits = static_cast<unsigned>(_mm_movemask_epi8(found)); bits != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(bits));
    }
  }
#endif
  while (at < size && p[at] >= 0x20 && p[at] != 0x7F && p[at] != 0xC2) ++at;
  return at;
}

// The escape of every control of `utf8`; in a body, after each line feed that more text
// follows, `lineOpened` may start the new line. Without it (kLineOpened false) this is the
// plain escape, the line feeds costing nothing beyond their check.
template <bool kLineOpened>
void appendEscaped(std::string& out, std::string_view utf8, ControlContext context,
                   const std::function<void(std::string&)>* lineOpened) {
  std::size_t plainFrom = 0;
  const auto flushPlain = [&](std::size_t to) {
    out.append(utf8.substr(plainFrom, to - plainFrom));
  };
  for (std::size_t at = 0; (at = nextCandidate(utf8, at)) < utf8.size(); ++at) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if constexpr (kLineOpened) {
      if (byte == '\n' && context == ControlContext::kBody) {
        if (at + 1 < utf8.size()) {
          flushPlain(at + 1);
          plainFrom = at + 1;
          (*lineOpened)(out);
        }
        continue;
      }
    }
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

}  // namespace

void appendVisible(std::string& out, std::string_view utf8, ControlContext context) {
  appendEscaped<false>(out, utf8, context, nullptr);
}

void appendVisibleBody(std::string& out, std::string_view utf8,
                       const std::function<void(std::string&)>& lineOpened) {
  appendEscaped<true>(out, utf8, ControlContext::kBody, &lineOpened);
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
