// Command output collector: what one system command prints on its standard output, as
// text cut to its last maxSize code units with tabs expanded, described by its command line.
#pragma once

#include <chrono>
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

// commandOutputItem, the command ended at `timeLimit`: a command still running then is
// killed with its process group, and its item holds what it wrote until then (cut to
// maxSize as always) followed by a line that says it was cut there.
std::optional<LogItem> commandOutputItem(const platform::System& system, const Text& command,
                                         const std::vector<Text>& arguments, const Text& name,
                                         std::uint64_t maxSize,
                                         std::chrono::milliseconds timeLimit);

// The line that ends the text of a command cut by its time limit.
Text timeLimitMarker(std::chrono::milliseconds timeLimit);

}  // namespace logs
