// The messages of the benchmarks' default stores, and the batched build of a store from them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vek/store_writer.h"

namespace qzbench {

// Message n of a default store: every hundredth is the kernel's, the rest come from nine
// daemons in turn.
inline vek::Message systemMessage(std::int64_t n) {
  static const char* const kSenders[] = {"sshd",           "cron",        "systemd-logind",
                                         "NetworkManager", "dbus-daemon", "polkitd",
                                         "rsyslogd",       "udisksd",     "avahi-daemon"};
  const bool kernel = n % 100 == 0;
  return {{"Sender", kernel ? "kernel" : kSenders[n % 9]},
          {"PID", kernel ? "0" : std::to_string(100 + n % 900)},
          {"Time", std::to_string(1797954397 + n / 50)},
          {"Message", kernel ? "usb 1-" + std::to_string(n % 16) +
                                   ": new high-speed USB device number " +
                                   std::to_string(2 + n % 100) + " using xhci_hcd"
                             : "example-agent: request " + std::to_string(n) + " handled in " +
                                   std::to_string(n % 97) + " ms"},
          {"Level", "5"}};
}

// Appends messages make(0) .. make(size - 1) to the store in `directory`, `batch` at a time.
template <typename Make>
void buildStore(const std::string& directory, std::int64_t size, Make make,
                std::int64_t batch = 200'000) {
  for (std::int64_t first = 0; first < size; first += batch) {
    std::vector<vek::Message> messages;
    const std::int64_t end = std::min(size, first + batch);
    messages.reserve(static_cast<std::size_t>(end - first));
    for (std::int64_t n = first; n < end; ++n) messages.push_back(make(n));
    if (const qz::Status appended = vek::appendMessages(directory, messages); !appended) {
      throw std::runtime_error("cannot build the store " + directory + ": " + appended.error());
    }
  }
}

}  // namespace qzbench
