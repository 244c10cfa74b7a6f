// Command output collector: what one system command prints on its standard output, as
// text cut to its last maxSize code units with tabs expanded, described by its command line.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/system/system.h"
#include "logitem/log_item.h"

namespace logs {

// Nothing when the command cannot be started or does not exit with status 0.
std::optional<LogItem> commandOutputItem(const platform::System& system, const Text& command,
                                         const std::vector<Text>& arguments, const Text& name,
                                         std::uint64_t maxSize);

}  // namespace logs
