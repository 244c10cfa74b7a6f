// The SHA-256 digest of bytes in base64, the form a Content-Security-Policy names an inline
// script or style by: 'sha256-<base64>'.
#pragma once

#include <string>
#include <string_view>

namespace qz {

std::string sha256Base64(std::string_view bytes);

}  // namespace qz
