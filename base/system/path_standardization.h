// Path standardisation: the form in which a requested path is opened and reported.
// A leading "~" becomes the home directory; empty and "." components go, ".." components
// take the component before them away. Purely textual: no link is followed.
//
//   standardizePath("~/Library//Logs/./x.log", "/home/ann") == "/home/ann/Library/Logs/x.log"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `path` and `home` are UTF-8 byte strings. Only "~" alone or before "/" stands for
// `home`; "~name" is kept as it is. ".." at the root stays at the root; in a relative path
// a ".." with nothing before it to take away is kept. An absolute path keeps its leading
// "/" and loses a trailing one; a relative path that reduces to nothing becomes ".".
// Nothing for a path that begins with "~" when `home` is not an absolute path (empty for a
// user without one): such a path names no file.
std::optional<std::string> standardizePath(std::string_view path, std::string_view home);

}  // namespace platform
