// Code page tables: decoding by lookup, encoding through the inverse built once.
#include "base/text/roman_code_page.h"

#include <algorithm>
#include <array>
#include <memory>

#include "base/text/byte_blocks.h"
#include "base/text/utf8.h"

namespace platform {
namespace {

constexpr std::array<char16_t, 128> kHighHalf = {
#include "base/text/roman_code_page_table.inc"
};

// Inverse of the high half over the BMP: 0 marks "no byte" (0x00 decodes from ASCII).
const std::array<unsigned char, 0x10000>& inverseTable() {
  static const auto table = [] {
    auto inverse = std::make_unique<std::array<unsigned char, 0x10000>>();
    inverse->fill(0);
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
      (*inverse)[kHighHalf[i]] = static_cast<unsigned char>(0x80 + i);
    }
    return inverse;
  }();
  return *table;
}

}  // namespace

char16_t romanCodePageCharacter(unsigned char byte) {
  return byte < 0x80 ? static_cast<char16_t>(byte) : kHighHalf[byte - 0x80];
}

void decodeRomanCodePageInto(std::string_view bytes, char16_t* out) {
  // ASCII blocks widened at once, every other byte through one table.
  static constexpr std::array<char16_t, 256> kAllBytes = [] {
    std::array<char16_t, 256> table{};
    for (std::size_t byte = 0; byte < 0x80; ++byte) table[byte] = static_cast<char16_t>(byte);
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) table[0x80 + i] = kHighHalf[i];
    return table;
  }();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + blocks::kBlock <= bytes.size(); i += blocks::kBlock) {
    if (blocks::highBits(in + i) == 0) {
      blocks::widen(in + i, out + i);
    } else {
      for (std::size_t j = i; j < i + blocks::kBlock; ++j) out[j] = kAllBytes[in[j]];
    }
  }
  for (; i < bytes.size(); ++i) out[i] = kAllBytes[in[i]];
}

void appendRomanCodePage(std::string_view bytes, Text& out) {
  // Converted a chunk at a time on the stack and appended from there, so the text is never
  // filled with zeros only to be overwritten.
  constexpr std::size_t kChunk = 4096;
  out.reserve(out.size() + bytes.size());
  char16_t buffer[kChunk];
  while (!bytes.empty()) {
    const std::size_t length = std::min(kChunk, bytes.size());
    decodeRomanCodePageInto(bytes.substr(0, length), buffer);
    out.append(buffer, length);
    bytes.remove_prefix(length);
  }
}

Text decodeRomanCodePage(std::string_view bytes) {
  Text out;
  appendRomanCodePage(bytes, out);
  return out;
}

std::optional<std::string> encodeRomanCodePage(std::u16string_view text) {
  const auto& inverse = inverseTable();
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out[i] = static_cast<char>(c);
    } else if (unsigned char byte = inverse[c]; byte != 0) {
      out[i] = static_cast<char>(byte);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

Text decodeUtf8OrRomanCodePage(std::string_view bytes) {
  if (std::optional<Text> text = decodeUtf8Strict(bytes)) return std::move(*text);
  return decodeRomanCodePage(bytes);
}

}  // namespace platform
