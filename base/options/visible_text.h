// Bytes from the command line shown in a message: every byte that is not printable ASCII
// becomes \xHH, so no argument can send control sequences to a terminal or break the
// message's one line. A backslash stays as it is, so a message that quotes an escape the
// user wrote ("\x00") reads as written.
#pragma once

#include <string>
#include <string_view>

namespace qz::cli {

std::string visibleText(std::string_view bytes);

// The visible text between single quotes: 'text'.
std::string quotedText(std::string_view bytes);

}  // namespace qz::cli
