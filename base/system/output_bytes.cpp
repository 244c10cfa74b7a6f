#include "base/system/output_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t kFirstBlock = 64 * 1024;
// Blocks from this size on are mappings of their own, enlarged by mremap; smaller ones come
// from the heap, whose pages later runs use again, and cost at most this much copying.
constexpr std::size_t kMappedFrom = 4 * 1024 * 1024;
// From this size on, a mapping asks for huge pages: faulting in fresh pages is most of the
// cost of holding a large output, and a huge page comes 512 small ones at a time.
constexpr std::size_t kHugePagesFrom = 8 * 1024 * 1024;

char* mapped(void* address) {
  return address == MAP_FAILED ? nullptr : static_cast<char*>(address);
}

// Only a hint about how to back the pages; the contents stay as they are.
void adviseHugePages(char* data, std::size_t capacity) {
  if (capacity >= kHugePagesFrom) madvise(data, capacity, MADV_HUGEPAGE);
}

}  // namespace

OutputBytes::OutputBytes(OutputBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

OutputBytes& OutputBytes::operator=(OutputBytes&& other) noexcept {
  OutputBytes moved(std::move(other));
  std::swap(data_, moved.data_);
  std::swap(size_, moved.size_);
  std::swap(capacity_, moved.capacity_);
  return *this;
}

OutputBytes::~OutputBytes() { release(data_, capacity_); }

void OutputBytes::release(char* data, std::size_t capacity) {
  if (capacity >= kMappedFrom) {
    munmap(data, capacity);
  } else {
    std::free(data);
  }
}

void OutputBytes::forgetFront(std::size_t count) {
  if (capacity_ < kMappedFrom) return;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t whole = std::min(count, size_) / page * page;
  if (whole > 0) madvise(data_, whole, MADV_DONTNEED);
}

char* OutputBytes::freeSpace() {
  if (size_ == capacity_ && !grow()) return nullptr;
  return data_ + size_;
}

bool OutputBytes::grow() {
  if (capacity_ > static_cast<std::size_t>(-1) / 2) return false;
  const std::size_t larger = capacity_ == 0 ? kFirstBlock : 2 * capacity_;
  char* moved = nullptr;
  if (larger < kMappedFrom) {
    moved = static_cast<char*>(std::realloc(data_, larger));
  } else if (capacity_ >= kMappedFrom) {
    moved = mapped(mremap(data_, capacity_, larger, MREMAP_MAYMOVE));
  } else {
    // From the heap into a mapping: the one copy, of less than kMappedFrom bytes.
    moved =
        mapped(mmap(nullptr, larger, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (moved != nullptr) {
      if (size_ > 0) std::memcpy(moved, data_, size_);
      release(data_, capacity_);
    }
  }
  if (moved == nullptr) return false;  // the block held so far stays as it was
  data_ = moved;
  capacity_ = larger;
  adviseHugePages(data_, capacity_);
  return true;
}

}  // namespace platform
