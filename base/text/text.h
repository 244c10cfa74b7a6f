// Text as the platform holds it: a sequence of UTF-16 code units. Lengths and limits
// count code units; conversion to UTF-8 happens only at the edges (file names, output).
#pragma once

#include <string>

namespace platform {

using Text = std::u16string;

}  // namespace platform
