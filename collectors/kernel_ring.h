// Kernel messages from the kernel's own ring buffer, for a machine without a journal (a
// container, a system without journald): the records of /dev/kmsg, read without waiting,
// one line each as "[seconds.micros] text", the newest kept within the limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/system/system.h"
#include "collectors/store_narrowing.h"
#include "logitem/log_item.h"

namespace logs {

inline constexpr std::u16string_view kKernelRingPath = u"/dev/kmsg";

// Which of the ring's records a text takes, and what it tells of them. A record's level is
// its PRIORITY's lowest three bits (the facility is the rest); its wall-clock time is the boot
// time plus its microseconds since boot, which the kernel counts on a clock that stops while
// the machine is suspended, so after a suspend that time lags the real one.
struct KernelRingReading {
  // The level and the time window of the records taken (both ends included, whole seconds);
  // a record without a level, or without a time when a window is set, is left out. The boot
  // is not read here: the ring holds only the running boot.
  StoreNarrowing narrowing;
  std::optional<std::int64_t> bootTime;  // seconds since 1970; without it no window matches
  StoreItemFacts* facts = nullptr;       // the text's facts, when given; its dates need bootTime
};

// The lines of kernel records ("PRIORITY,SEQUENCE,MICROSECONDS,FLAGS;text" with continuation
// lines of " KEY=value" after each), oldest first, each "[ 12.345678] text"; a record that
// does not have that form is kept as it stands. When the lines pass `maxSize` code units the
// oldest go, and the text begins with the line "...". `newestMicroseconds` receives the
// newest taken record's time since boot. The whole of `records` is read, so the facts count
// exactly the records taken that the limit left out.
Text kernelRingText(std::string_view records, std::uint64_t maxSize,
                    std::optional<std::uint64_t>* newestMicroseconds = nullptr,
                    const KernelRingReading& reading = {});

// The item of the ring's records, a store item named "kernel_log_description" with
// /dev/kmsg as its source; nothing when the ring cannot be read. Its date is the newest
// taken record's, from the boot time in /proc/stat, when both are known. A narrowing to a
// boot other than the running one (/proc/sys/kernel/random/boot_id), or one that cannot be
// read, and a `maxSize` of 0, give the item no records. `facts`, when given, receive the
// item's facts.
std::optional<LogItem> kernelRingItem(const platform::System& system, std::uint64_t maxSize,
                                      const StoreNarrowing& narrowing = {},
                                      StoreItemFacts* facts = nullptr);

}  // namespace logs
