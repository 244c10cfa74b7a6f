// Reading a response's records one at a time from where its search found them.
#include "platform/vek/record_messages.h"

#include <algorithm>

#include "platform/system/positioned_read.h"

namespace vek {
namespace {

// As the search's windows: records up to this size share one read.
constexpr std::uint64_t kWindowSize = std::uint64_t{64} << 10;

}  // namespace

bool RecordMessages::read(std::uint64_t start, std::uint64_t end, std::string_view& bytes) {
  if (start < windowStart_ || end > windowStart_ + window_.size()) {
    // A window that ends at the record: the older records follow below it.
    const std::uint64_t from = std::min(
        start, std::max(format::kFileHeaderSize, end > kWindowSize ? end - kWindowSize : 0));
    window_.resize(static_cast<std::size_t>(end - from));
    if (!platform::readExactlyAt(file_->get(), window_.data(), window_.size(), from)) {
      window_.clear();
      windowStart_ = 0;
      return false;
    }
    windowStart_ = from;
  }
  bytes = std::string_view(window_).substr(static_cast<std::size_t>(start - windowStart_),
                                           static_cast<std::size_t>(end - start));
  return true;
}

bool RecordMessages::next(PackedMessage& packed) {
  while (cursor_ < records_.size()) {
    const auto [start, end] = records_[cursor_++];
    std::string_view bytes;
    // Nothing up to the newest intact record ever changes, so the record reads as the search
    // found it. Only a write that failed part-way cuts back records it had written; one the
    // search saw before that cut is no longer in the store and is passed over.
    if (!read(start, end, bytes) || !format::decodeRecord(bytes, fields_) ||
        format::holdsNul(fields_)) {
      continue;
    }
    if (window_.size() <= kWindowSize) {
      packFields(fields_, packed);  // the window serves the records below too
    } else {
      // A window made for one long record becomes the message itself.
      packFieldsInPlace(fields_, std::move(window_), packed);
      std::string().swap(window_);  // a moved-from text may keep its bytes: none are kept
      windowStart_ = 0;
    }
    return true;
  }
  return false;
}

}  // namespace vek
