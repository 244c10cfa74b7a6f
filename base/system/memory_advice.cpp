// madvise over the page-aligned interior of a block.
#include "base/system/memory_advice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {
namespace {

constexpr std::size_t kHugePagesFrom = 8 * 1024 * 1024;

}  // namespace

void adviseHugePages(void* data, std::size_t bytes) {
  if (bytes < kHugePagesFrom) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // The start rounds up and the end rounds down, so the advice never reaches beyond the block:
  // with 4096-byte pages, a block at address 5000 is advised from 8192 on.
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace platform
