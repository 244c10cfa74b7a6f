// volumeSizeString: the display text of a byte count, as the host shows it.
//
// Counts below 1000 read "0 bytes", "1 byte", "999 bytes". Larger counts use decimal
// units (1 KB = 1000 bytes, then MB, GB, TB, PB, EB) with one digit after the point,
// rounded half up: "1.0 KB", "5.1 KB", "8.6 GB". A negative count or a value that is not
// an integer is no byte count and gives nothing.
#pragma once

#include <optional>

#include "base/text/text.h"
#include "platform/qzsupport/number.h"

namespace qz {

std::optional<platform::Text> volumeSizeString(const Number& byteCount);

}  // namespace qz
