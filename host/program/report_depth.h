// How deep a module's report nests, found without recursion, so that a report too deep for
// the host's walkers (the redactor, the findings, the summary, the renderers, which recurse
// once per level) is refused before any of them meets it.
#pragma once

#include <cstddef>

#include "platform/qzsupport/property_value.h"

namespace qz {

// The most levels of lists and dictionaries a report may nest: far beyond any report's own
// (an item is two levels down), and shallow enough for every walker's stack.
inline constexpr std::size_t kMaxReportDepth = 256;

// Whether `value` nests more than `limit` levels (the value itself is level 1). Stops at the
// first value that is too deep.
bool nestsDeeperThan(const PropertyValue& value, std::size_t limit);
// The same for a dictionary, itself level 1, without a copy of it.
bool nestsDeeperThan(const Dictionary& dictionary, std::size_t limit);

}  // namespace qz
