// Kernel messages from the kernel's own ring buffer, for a machine without a journal (a
// container, a system without journald): the records of /dev/kmsg, read without waiting,
// one line each as "[seconds.micros] text", the newest kept within the limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/system/system.h"
#include "logitem/log_item.h"

namespace logs {

inline constexpr std::u16string_view kKernelRingPath = u"/dev/kmsg";

// The lines of kernel records ("PRIORITY,SEQUENCE,MICROSECONDS,FLAGS;text" with continuation
// lines of " KEY=value" after each), oldest first, each "[ 12.345678] text"; a record that
// does not have that form is kept as it stands. When the lines pass `maxSize` code units the
// oldest go, and the text begins with the line "...". `newestMicroseconds` receives the
// newest record's time since boot.
Text kernelRingText(std::string_view records, std::uint64_t maxSize,
                    std::optional<std::uint64_t>* newestMicroseconds = nullptr);

// The item of the ring's records, a store item named "kernel_log_description" with
// /dev/kmsg as its source; nothing when the ring cannot be read. Its date is the newest
// record's, from the boot time in /proc/stat, when both are known.
std::optional<LogItem> kernelRingItem(const platform::System& system, std::uint64_t maxSize);

}  // namespace logs
