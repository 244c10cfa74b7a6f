// Reading a response's records one at a time from where its search found them.
#include "platform/vek/record_messages.h"

#include <algorithm>

#include "base/system/positioned_read.h"

namespace vek {
namespace {

// As the search's windows: records up to this size share one read.
constexpr std::uint64_t kWindowSize = std::uint64_t{64} << 10;
// Records up to this size are kept from the search on, while all kept stay within the budget.
constexpr std::uint64_t kHeldRecord = 4096;
constexpr std::uint64_t kHeldBudget = std::uint64_t{1} << 20;

}  // namespace

void RecordMessages::add(std::uint64_t start, std::uint64_t end,
                         const std::vector<format::FieldView>& fields) {
  const std::uint64_t size = end - start;
  const bool held = size <= kHeldRecord && heldBytes_ + size <= kHeldBudget;
  if (held) {
    packFields(fields, held_.emplace_back());
    heldBytes_ += size;
  }
  records_.push_back({start, end, held});
}

bool RecordMessages::read(std::uint64_t start, std::uint64_t end, std::string_view& bytes) {
  if (start < windowStart_ || end > windowStart_ + window_.size()) {
    // A window from the record's end down over the records that follow it in the response
    // within one window's reach: no more is read than those need, so matches far apart cost
    // a read of their own bytes alone.
    std::uint64_t from = start;
    for (std::size_t next = cursor_; next < records_.size(); ++next) {
      if (end - records_[next].start > kWindowSize) break;
      if (!records_[next].held) from = std::min(from, records_[next].start);
    }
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
    const auto [start, end, held] = records_[cursor_++];
    if (held) {
      packed = std::move(held_.front());
      held_.pop_front();
      return true;
    }
    std::string_view bytes;
    // Nothing up to the newest intact record ever changes, so the record reads as the search
    // found it. Only a write that failed part-way cuts back records it had written; one the
    // search saw before that cut is no longer in the store and is passed over.
    if (!read(start, end, bytes) || !format::decodeRecord(bytes, fields_) ||
        format::holdsNul(fields_)) {
      continue;
    }
    if (window_.size() <= kWindowSize || windowStart_ != start) {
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
