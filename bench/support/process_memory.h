// This process's resident memory as the kernel reports it, for the benchmarks' peak figures:
// the high-water mark is reset through clear_refs, then read back from /proc/self/status.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qzbench {

// A "VmRSS:" or "VmHWM:" figure of /proc/self/status, in bytes; 0 when it cannot be read.
inline std::size_t statusBytes(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  std::size_t kib = 0;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, length) == 0) kib = std::strtoull(line + length + 1, nullptr, 10);
  }
  std::fclose(status);
  return kib * 1024;
}

// Sets the resident high-water mark back to what is resident now.
inline void resetResidentHighWaterMark() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

}  // namespace qzbench
