// CRC-32C: the processor's CRC32 instruction where there is one (x86-64 with SSE 4.2, chosen
// at run time), else eight tables built at compile time that take eight bytes a step.
#include "platform/vek/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace vek {
namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78;  // Castagnoli, reflected

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
  Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

constexpr Tables kTables = makeTables();

std::uint32_t crc32cPortable(const unsigned char* p, std::size_t n, std::uint32_t c) {
  while (n >= 8) {
    const std::uint32_t low = c ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
        kTables[4][low >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
        kTables[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
  return c;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) std::uint32_t crc32cInstruction(const unsigned char* p,
                                                                  std::size_t n, std::uint32_t c) {
  std::uint64_t wide = c;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    wide = _mm_crc32_u64(wide, word);
  }
  c = static_cast<std::uint32_t>(wide);
  // The last seven bytes at most: four, two and one at a time.
  if (n >= 4) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    c = _mm_crc32_u32(c, word);
    p += 4;
    n -= 4;
  }
  if (n >= 2) {
    std::uint16_t half;
    std::memcpy(&half, p, 2);
    c = _mm_crc32_u16(c, half);
    p += 2;
    n -= 2;
  }
  if (n > 0) c = _mm_crc32_u8(c, *p);
  return c;
}

bool hasInstruction() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2") != 0;
  }();
  return has;
}
#endif

// The product of two polynomials modulo the checksum's, in its reflected bit order (bit 31
// stands for x^0): the carry-less product, reduced one bit at a time.
std::uint32_t multiplyModulo(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x^(2^k) modulo the polynomial, k = 0 ... 66: enough for a shift of any 64-bit byte count,
// which is x^(8 * length).
using Powers = std::array<std::uint32_t, 67>;

const Powers& powersOfX() {
  static const Powers powers = [] {
    Powers p{};
    p[0] = 1u << 30;  // x^1
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = multiplyModulo(p[k - 1], p[k - 1]);
    return p;
  }();
  return powers;
}

}  // namespace

std::uint32_t crc32cShift(std::uint32_t crc, std::uint64_t length) {
  const Powers& powers = powersOfX();
  std::uint32_t factor = 1u << 31;  // x^0
  // Bit j of the length stands for x^(8 * 2^j) = x^(2^(j + 3)).
  for (std::size_t k = 3; length != 0; length >>= 1, ++k) {
    if ((length & 1) != 0) factor = multiplyModulo(powers[k], factor);
  }
  return multiplyModulo(factor, crc);
}

std::uint32_t crc32c(std::string_view bytes, std::uint32_t crc) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__x86_64__)
  if (hasInstruction()) return ~crc32cInstruction(p, bytes.size(), ~crc);
#endif
  return ~crc32cPortable(p, bytes.size(), ~crc);
}

namespace detail {
std::uint32_t crc32cTables(std::string_view bytes, std::uint32_t crc) {
  return ~crc32cPortable(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), ~crc);
}
}  // namespace detail

}  // namespace vek
