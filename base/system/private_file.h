// A new file that only its owner may read: made with mode 0600, never over anything that
// already exists at its path (a file, a link, a device), and removed again when it cannot
// be written whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Nothing on success, else a one-line reason naming the path.
std::optional<std::string> writeNewPrivateFile(const std::string& path, std::string_view bytes);

}  // namespace platform
