// PropertyValue and its ordered Dictionary.
#include "platform/qzsupport/property_value.h"

#include <algorithm>

namespace qz {

// Keeps a dictionary as two parallel sequences, where the key at position i belongs to the value
// at position i. Every change must touch both, or lookups would return the wrong value. Lookup is
// a linear search, which suits small records and preserves insertion order.
Dictionary::Dictionary() = default;
Dictionary::Dictionary(const Dictionary&) = default;
Dictionary::Dictionary(Dictionary&&) noexcept = default;
Dictionary& Dictionary::operator=(const Dictionary&) = default;
Dictionary& Dictionary::operator=(Dictionary&&) noexcept = default;
Dictionary::~Dictionary() = default;

void Dictionary::set(const Text& key, PropertyValue value) {
  // Replacing a value keeps the key's place: setting a again in {a, b} leaves the order a, b.
  if (PropertyValue* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  keys_.push_back(key);
  values_.push_back(std::move(value));
}

const PropertyValue* Dictionary::find(const Text& key) const {
  auto it = std::find(keys_.begin(), keys_.end(), key);
  return it == keys_.end() ? nullptr : &values_[static_cast<std::size_t>(it - keys_.begin())];
}

PropertyValue* Dictionary::find(const Text& key) {
  return const_cast<PropertyValue*>(std::as_const(*this).find(key));
}

bool Dictionary::erase(const Text& key) {
  auto it = std::find(keys_.begin(), keys_.end(), key);
  if (it == keys_.end()) return false;
  // The value goes first because its index is computed from `it`, which erasing the key
  // invalidates.
  values_.erase(values_.begin() + (it - keys_.begin()));
  keys_.erase(it);
  return true;
}

// An index past the end throws std::out_of_range.
const PropertyValue& Dictionary::valueAt(std::size_t index) const { return values_.at(index); }

bool operator==(const Dictionary& a, const Dictionary& b) {
  // Order counts: {a: 1, b: 2} differs from {b: 2, a: 1}.
  return a.keys_ == b.keys_ && a.values_ == b.values_;
}

}  // namespace qz
