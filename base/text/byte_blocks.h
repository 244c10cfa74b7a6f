// Sixteen bytes at a time for the text decoders and the line search: which bytes of a block
// are not ASCII, the block widened to sixteen code units, and where its line terminators are. SSE2
// where the compiler targets it (every x86-64), plain eight-byte words elsewhere; both give
// the same results.
#pragma once

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::blocks {

inline constexpr std::size_t kBlock = 16;

#if defined(__SSE2__)

// Bit i is set when byte i is not ASCII.
inline unsigned highBits(const unsigned char* p) {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

inline void widen(const unsigned char* p, char16_t* out) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
}

// Bit i is set when byte i is LF or CR.
inline unsigned terminatorBits(const unsigned char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
  return static_cast<unsigned>(_mm_movemask_epi8(found));
}

// Bit i is set when code unit i of eight is `unit`.
inline unsigned unitBits(const char16_t* p, char16_t unit) {
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i equal = _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(unit)));
  // Packed to one byte a unit: 0xFFFF stays all ones, 0 stays 0.
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(equal, _mm_setzero_si128())));
}

#else

inline unsigned highBits(const unsigned char* p) {
  unsigned bits = 0;
  for (std::size_t i = 0; i < kBlock; ++i) bits |= unsigned{p[i] >= 0x80} << i;
  return bits;
}

inline void widen(const unsigned char* p, char16_t* out) {
  for (std::size_t i = 0; i < kBlock; ++i) out[i] = p[i];
}

inline unsigned terminatorBits(const unsigned char* p) {
  unsigned bits = 0;
  for (std::size_t i = 0; i < kBlock; ++i) bits |= unsigned{p[i] == '\n' || p[i] == '\r'} << i;
  return bits;
}

inline unsigned unitBits(const char16_t* p, char16_t unit) {
  unsigned bits = 0;
  for (unsigned i = 0; i < 8; ++i) bits |= unsigned{p[i] == unit} << i;
  return bits;
}

#endif

// The first LF or CR at or after `from` in bytes [0, size), or `size`.
inline std::size_t findTerminator(const unsigned char* bytes, std::size_t from, std::size_t size) {
  for (; from + kBlock <= size; from += kBlock) {
    if (const unsigned bits = terminatorBits(bytes + from); bits != 0) {
      return from + static_cast<std::size_t>(std::countr_zero(bits));
    }
  }
  while (from < size && bytes[from] != '\n' && bytes[from] != '\r') ++from;
  return from;
}

// The first `unit` at or after `from` in units [0, size), or `size`.
inline std::size_t findUnit(const char16_t* units, char16_t unit, std::size_t from,
                            std::size_t size) {
  for (; from + 8 <= size; from += 8) {
    if (const unsigned bits = unitBits(units + from, unit); bits != 0) {
      return from + static_cast<std::size_t>(std::countr_zero(bits));
    }
  }
  while (from < size && units[from] != unit) ++from;
  return from;
}

}  // namespace platform::blocks
