// The bytes a child wrote to its standard output, held once: in one anonymous mapping that the
// kernel enlarges in place or moves by its page tables (mremap), so output that has arrived is
// never copied from a smaller buffer into a larger one, and no page is touched before a read
// fills it.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

class OutputBytes {
 public:
  OutputBytes() = default;
  OutputBytes(OutputBytes&& other) noexcept;
  OutputBytes& operator=(OutputBytes&& other) noexcept;
  OutputBytes(const OutputBytes&) = delete;
  OutputBytes& operator=(const OutputBytes&) = delete;
  ~OutputBytes();

  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The address space held, which is at most twice the size once the size passes the first
  // mapping's.
  std::size_t capacity() const { return capacity_; }

  // Room for at least one more byte after the data: the free space, or nullptr when no
  // memory can be had.
  char* freeSpace();
  std::size_t freeSize() const { return capacity_ - size_; }
  // The first `count` bytes of the free space now hold data.
  void commit(std::size_t count) { size_ += count; }

 private:
  bool grow();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace platform
