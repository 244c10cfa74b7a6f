// The one form of a failed system call's line: what was being done, then the system's own
// words for the errno, "cannot open '/var/log/vek': No such file or directory".
#pragma once

#include <string>
#include <string_view>

namespace qz {

// "`what`: the system's text for `error`".
std::string errnoText(std::string_view what, int error);

}  // namespace qz
