// File tail collector: the last bytes of one log file as text, marked with "..." when the
// start was cut off, described by the file's standardised path, size and date.
#pragma once

#include <cstdint>
#include <optional>

#include "base/system/file_system.h"
#include "logitem/log_item.h"

namespace logs {

// Nothing when the file cannot be opened or read.
std::optional<LogItem> fileTailItem(const platform::FileSystem& files, const Text& path,
                                    const Text& name, std::uint32_t maxSize);

}  // namespace logs
