// The messages of a native store's response, read from the data file only when the client
// steps to each: the search keeps where each matching record lies, and a read goes through
// the same backward windows as the search, so a batch of long messages costs one message at
// a time, and a batch of short ones about one read per window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/file_descriptor.h"
#include "platform/vek/vek_objects.h"

namespace vek {

class RecordMessages : public MessageSource {
 public:
  // `file` is the data file, shared with the store, so the response reads on after the
  // store is released.
  explicit RecordMessages(std::shared_ptr<const platform::FileDescriptor> file)
      : file_(std::move(file)) {}

  // A matching record, [start, end) in the data file; added newest first.
  void add(std::uint64_t start, std::uint64_t end) { records_.emplace_back(start, end); }
  std::size_t size() const { return records_.size(); }

  bool next(PackedMessage& packed) override;

 private:
  // The file's bytes [start, end), from the window or newly read into it.
  bool read(std::uint64_t start, std::uint64_t end, std::string_view& bytes);

  std::shared_ptr<const platform::FileDescriptor> file_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> records_;
  std::size_t cursor_ = 0;
  std::string window_;
  std::uint64_t windowStart_ = 0;
  std::vector<format::FieldView> fields_;
};

}  // namespace vek
