// A crash report of the kind /var/crash holds ("Key: value" fields, a long value continued on
// lines that begin with a space, binary values such as the core dump as "Key: base64" and
// lines of encoded data): the fields up to the first binary one, which is left out with all
// after it, so the item shows what crashed and why rather than the tail of the core dump.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/system/file_system.h"
#include "logitem/log_item.h"

namespace logs {

// The fields of a report's first bytes before its first binary field. When one was found the
// text ends with a line naming it as left out; when the head ran out first (the fields reach
// past what was read) it ends with "...".
Text crashReportFields(std::string_view head, bool headIsWholeFile);

// A file item for the report at `path`: the size and date of the whole file, and as contents
// the fields read from its first `maxSize` bytes. Nothing when it cannot be read.
std::optional<LogItem> crashReportItem(const platform::FileSystem& files, const Text& path,
                                       const Text& name, std::uint32_t maxSize);

}  // namespace logs
