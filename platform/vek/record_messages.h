// The messages of a native store's response. Short ones are kept from the search on, up to
// a fixed budget, as reading them again would cost a read each; every other one is read from
// the data file only when the client steps to it, from where the search found it, one read
// taking the record with the following matches within 64 KiB below it. So a batch of long
// messages costs one message at a time beside the budget, whatever the batch.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/system/file_descriptor.h"
#include "platform/vek/vek_objects.h"

namespace vek {

class RecordMessages : public MessageSource {
 public:
  // `file` is the data file, shared with the store, so the response reads on after the
  // store is released.
  explicit RecordMessages(std::shared_ptr<const platform::FileDescriptor> file)
      : file_(std::move(file)) {}

  // A matching record, [start, end) in the data file, with its decoded fields; added
  // newest first.
  void add(std::uint64_t start, std::uint64_t end, const std::vector<format::FieldView>& fields);
  std::size_t size() const { return records_.size(); }

  bool next(PackedMessage& packed) override;

 private:
  // The file's bytes [start, end), from the window or newly read into it.
  bool read(std::uint64_t start, std::uint64_t end, std::string_view& bytes);

  std::shared_ptr<const platform::FileDescriptor> file_;
  struct Record {
    std::uint64_t start;
    std::uint64_t end;
    bool held;  // kept in held_, not read again
  };
  std::vector<Record> records_;
  std::deque<PackedMessage> held_;  // the held records' messages, in the response's order
  std::uint64_t heldBytes_ = 0;
  std::size_t cursor_ = 0;
  std::string window_;
  std::uint64_t windowStart_ = 0;
  std::vector<format::FieldView> fields_;
};

}  // namespace vek
