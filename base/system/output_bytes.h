// The bytes a child wrote to its standard output, held once, in one block that doubles as
// output arrives. A large block is an anonymous mapping of its own, which the kernel enlarges
// or moves by its page tables (mremap), so a large output is never copied from a smaller
// block into a larger one; a small block comes from the heap, whose pages later runs use
// again. Nothing is filled in before a read writes it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "base/system/output_sink.h"

namespace platform {

class OutputBytes : public OutputSink {
 public:
  OutputBytes() = default;
  OutputBytes(OutputBytes&& other) noexcept;
  OutputBytes& operator=(OutputBytes&& other) noexcept;
  OutputBytes(const OutputBytes&) = delete;
  OutputBytes& operator=(const OutputBytes&) = delete;
  ~OutputBytes() override;

  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The bytes held, at most twice the size once the size passes the first block's.
  std::size_t capacity() const { return capacity_; }

  // Room for at least one more byte after the data: the free space, or nullptr when no
  // memory can be had.
  char* freeSpace();
  std::size_t freeSize() const { return capacity_ - size_; }
  // The first `count` bytes of the free space now hold data.
  void commit(std::size_t count) override { size_ += count; }

  // The first `count` bytes will not be read again: a block that is a mapping of its own
  // gives back the whole pages they fill, which then read as zeros (a heap block keeps
  // them). The size stays; a reader that decodes the bytes front to back so holds at most
  // what it has not decoded yet beside what it made of the rest.
  void forgetFront(std::size_t count);

  std::span<char> room() override {
    char* const space = freeSpace();
    return space == nullptr ? std::span<char>() : std::span<char>(space, freeSize());
  }

 private:
  bool grow();
  static void release(char* data, std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace platform
