// The process's working directory, to make a relative path given on a command line absolute
// for the readers that take absolute paths only.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Nothing when it cannot be found (removed, or too long a path).
std::optional<std::string> workingDirectory();

// `path` when absolute, else the working directory and `path`; nothing when the working
// directory cannot be found.
std::optional<std::string> absolutePath(const std::string& path);

}  // namespace platform
