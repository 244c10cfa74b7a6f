#include "platform/system/output_bytes.h"

#include <sys/mman.h>

#include <utility>

namespace platform {
namespace {

constexpr std::size_t kFirstMapping = 64 * 1024;
// From this size on, the mapping asks for huge pages: faulting in fresh pages is most of the
// cost of holding a large output, and a huge page comes 512 small ones at a time.
constexpr std::size_t kHugePagesFrom = 8 * 1024 * 1024;

void adviseHugePages(char* data, std::size_t capacity) {
  if (capacity >= kHugePagesFrom) madvise(data, capacity, MADV_HUGEPAGE);  // only a hint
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

OutputBytes::~OutputBytes() {
  if (data_ != nullptr) munmap(data_, capacity_);
}

char* OutputBytes::freeSpace() {
  if (size_ == capacity_ && !grow()) return nullptr;
  return data_ + size_;
}

bool OutputBytes::grow() {
  if (data_ == nullptr) {
    void* mapped = mmap(nullptr, kFirstMapping, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return false;
    data_ = static_cast<char*>(mapped);
    capacity_ = kFirstMapping;
    return true;
  }
  if (capacity_ > static_cast<std::size_t>(-1) / 2) return false;
  const std::size_t larger = 2 * capacity_;
  void* moved = mremap(data_, capacity_, larger, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return false;
  data_ = static_cast<char*>(moved);
  capacity_ = larger;
  adviseHugePages(data_, capacity_);
  return true;
}

}  // namespace platform
