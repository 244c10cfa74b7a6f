// A new file that only its owner may read: made with mode 0600, never over anything that
// already exists at its path (a file, a link, a device), and removed again when it cannot
// be written whole.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/result.h"

namespace platform {

// Fails with a one-line reason naming the path.
qz::Status writeNewPrivateFile(const std::string& path, std::string_view bytes);

}  // namespace platform
