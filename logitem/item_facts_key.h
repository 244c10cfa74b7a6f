// The key under which an item's facts stand beside a report: the item's name key, and from
// the second item of one name on "KEY#2", "KEY#3", ..., in the report's order. The module
// names its facts so and the host finds them so: one rule for both.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "base/text/text.h"

namespace logs {

using platform::Text;

class ItemFactsKeys {
 public:
  // The key of the next item named `name`.
  Text next(const Text& name);
  // Forgets the names met, for a report begun anew.
  void clear() { met_.clear(); }

 private:
  std::vector<std::pair<Text, std::size_t>> met_;  // each name met, and how often
};

}  // namespace logs
