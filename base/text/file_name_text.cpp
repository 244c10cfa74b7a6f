#include "base/text/file_name_text.h"

#include "base/text/utf8.h"
#include "base/text/utf8_output.h"

namespace platform {
namespace {

constexpr char16_t kFirstEscape = 0xDC80;  // stands for the byte 0x80
constexpr char16_t kLastEscape = 0xDCFF;   // for the byte 0xFF

}  // namespace

Text decodeFileName(std::string_view bytes) {
  // Neither a decoded byte nor an escaped one makes more than one code unit.
  Text text(bytes.size(), u'\0');
  std::size_t written = 0;
  while (!bytes.empty()) {
    const Utf8Prefix valid = decodeUtf8Prefix(bytes, text.data() + written);
    written += valid.units;
    bytes.remove_prefix(valid.bytes);
    if (bytes.empty()) break;
    // Only a byte from 0x80 up can stand where valid UTF-8 fails.
    text[written++] =
        static_cast<char16_t>(kFirstEscape + static_cast<unsigned char>(bytes[0]) - 0x80);
    bytes.remove_prefix(1);
  }
  text.resize(written);
  return text;
}

std::optional<std::string> encodeFileName(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  bool namesNoFile = false;
  qz::forEachCodePoint(text, [&](qz::CodePoint c) {
    if (namesNoFile) return;
    if (!c.loneSurrogate) {
      qz::appendUtf8(bytes, c.value);
    } else if (c.value >= kFirstEscape && c.value <= kLastEscape) {
      bytes += static_cast<char>(0x80 + (c.value - kFirstEscape));
    } else {
      namesNoFile = true;
    }
  });
  if (namesNoFile) return std::nullopt;
  return bytes;
}

}  // namespace platform
