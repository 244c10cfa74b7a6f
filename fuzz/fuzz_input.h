// Reading a fuzz input from its front, so that seeds can be written by hand: bytes, small
// numbers and strings, with zeros once the input is used up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qzfuzz {

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool atEnd() const { return at_ >= bytes_.size(); }
  std::uint8_t byte() { return atEnd() ? 0 : static_cast<std::uint8_t>(bytes_[at_++]); }
  // Two bytes, little-endian.
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  // Three bytes, little-endian.
  std::uint32_t u24() { return u16() | std::uint32_t{byte()} << 16; }
  std::uint64_t u64() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 8) value |= std::uint64_t{byte()} << shift;
    return value;
  }
  // The next `length` bytes, fewer when the input ends first.
  std::string_view take(std::size_t length) {
    const std::string_view taken = bytes_.substr(std::min(at_, bytes_.size()), length);
    at_ += taken.size();
    return taken;
  }
  std::string_view rest() { return take(bytes_.size()); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The bytes without their NUL bytes, which no store key or value may hold.
inline std::string withoutNul(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c != '\0') out.push_back(c);
  }
  return out;
}

}  // namespace qzfuzz
