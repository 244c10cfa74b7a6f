// What the store's reader and writer both ask of a data file before they use it: that it is
// a regular file, and what state its header is in. Failures carry a one-line reason.
#pragma once

#include <optional>
#include <string>

#include "platform/vek/store_format.h"

namespace vek {

// Sets `*error` to `why` when an error place is given; returns false, for "false + why"
// results.
bool fail(std::string* error, const std::string& why);

// `what`, a colon and the text of the current errno.
std::string systemError(const std::string& what);

// The state of the header of the data file behind `fd` (`file` names it in reasons);
// nothing when it is no regular file or cannot be read. A newer or foreign header is a
// state here; each caller decides what it means for it.
std::optional<format::HeaderState> dataFileHeaderState(int fd, const std::string& file,
                                                       std::string* error);

}  // namespace vek
