// The run's end is found eight units at a time: a unit is plain when it lies in the printable
// range and equals none of the excluded characters. Plain units are narrowed into a small
// buffer that goes to the string in whole appends.
#include "base/text/plain_ascii.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

bool isPlain(char16_t unit, const PlainAscii& plain) {
  if (unit < 0x20 || unit > 0x7E) return false;
  for (std::size_t i = 0; i < plain.count; ++i) {
    if (unit == static_cast<char16_t>(plain.excluded[i])) return false;
  }
  return true;
}

class Narrowed {
 public:
  explicit Narrowed(std::string& out) : out_(out) {}
  Narrowed(const Narrowed&) = delete;
  Narrowed& operator=(const Narrowed&) = delete;
  ~Narrowed() { flush(); }

  // Room for at least 16 more bytes.
  char* room() {
    if (filled_ + 16 > sizeof bytes_) flush();
    return bytes_ + filled_;
  }
  void wrote(std::size_t count) { filled_ += count; }

 private:
  void flush() {
    out_.append(bytes_, filled_);
    filled_ = 0;
  }

  std::string& out_;
  char bytes_[1024];
  std::size_t filled_ = 0;
};

}  // namespace

std::size_t appendPlainAscii(std::string& out, std::u16string_view text, const PlainAscii& plain) {
  const char16_t* const units = text.data();
  const std::size_t size = text.size();
  std::size_t at = 0;
  Narrowed narrowed(out);
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi16(0x20);
  const __m128i span = _mm_set1_epi16(0x7E - 0x20);
  const __m128i zero = _mm_setzero_si128();
  while (size - at >= 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
    // In the range when the unit less 0x20, unsigned, is at most the range's span.
    __m128i good = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, first), span), zero);
    for (std::size_t i = 0; i < plain.count; ++i) {
      good = _mm_andnot_si128(
          _mm_cmpeq_epi16(block, _mm_set1_epi16(static_cast<short>(plain.excluded[i]))), good);
    }
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(good));
    char* const room = narrowed.room();
    _mm_storel_epi64(reinterpret_cast<__m128i*>(room), _mm_packus_epi16(block, block));
    if (mask != 0xFFFF) {
      // Two mask bits a unit: the plain units before the first other one.
      const auto run = static_cast<std::size_t>(std::countr_one(mask)) / 2;
      narrowed.wrote(run);
      return at + run;
    }
    narrowed.wrote(8);
    at += 8;
  }
#endif
  for (; at < size && isPlain(units[at], plain); ++at) {
    *narrowed.room() = static_cast<char>(units[at]);
    narrowed.wrote(1);
  }
  return at;
}

}  // namespace platform
