// Text for the names of files. A name on this system is a byte string with no rule of
// encoding, and a path must name the same file after it has been text, so names are decoded
// as UTF-8 with each byte that is not part of valid UTF-8 kept as a lone surrogate
// U+DC80 + (byte - 0x80), and encoded back the same way. Every byte string round-trips;
// a name that is valid UTF-8 reads as itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text/text.h"

namespace platform {

Text decodeFileName(std::string_view bytes);

// The bytes of a name or path; nothing when the text holds a lone surrogate that no byte
// stands for, which names no file.
std::optional<std::string> encodeFileName(std::u16string_view text);

}  // namespace platform
