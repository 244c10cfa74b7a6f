// A dictionary written out in a test as its pairs, in order, for the report's items and
// headers that renderers and writers are given.
#pragma once

#include <utility>
#include <vector>

#include "platform/qzsupport/property_value.h"

namespace qztest {

// The dictionary of the pairs, each set in turn (a later key replaces an earlier one).
inline qz::Dictionary dictionaryOf(std::vector<std::pair<qz::Text, qz::PropertyValue>> pairs) {
  qz::Dictionary d;
  for (auto& [key, value] : pairs) d.set(key, std::move(value));
  return d;
}

}  // namespace qztest
