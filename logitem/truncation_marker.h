// The truncation marker: what a collector puts in front of a text whose older part it left
// out. The store collectors give it a line of its own; the file tail collector puts it before
// the tail's first whole line, or straight before a tail without a line feed.
#pragma once

#include <string_view>

namespace logs {

inline constexpr std::u16string_view kTruncationMarker = u"...";

}  // namespace logs
