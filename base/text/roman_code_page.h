// The single-byte Roman code page: the platform's legacy 8-bit Western character set.
// Every byte decodes to one BMP code unit and the 256 code units are distinct, so
// decoding never fails and encoding a decoded text gives back the same bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text/text.h"

namespace platform {

// The platform's text-encoding numbers of the two encodings the system reads.
inline constexpr int kRomanCodePageEncodingNumber = 30;
inline constexpr int kUtf8EncodingNumber = 4;

char16_t romanCodePageCharacter(unsigned char byte);
Text decodeRomanCodePage(std::string_view bytes);
// Writes one code unit per byte to `out`, which must have room for them.
void decodeRomanCodePageInto(std::string_view bytes, char16_t* out);
// Appends one code unit per byte to `out`.
void appendRomanCodePage(std::string_view bytes, Text& out);
// Nothing when the text holds a character the code page has no byte for.
std::optional<std::string> encodeRomanCodePage(std::u16string_view text);

// The decoding rule for bytes read from files, commands and stores: strict UTF-8, and the
// code page for the whole input where that fails.
Text decodeUtf8OrRomanCodePage(std::string_view bytes);

}  // namespace platform
