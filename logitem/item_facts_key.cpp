// Counting the items of each name, in the report's order.
#include "logitem/item_facts_key.h"

#include <algorithm>
#include <string>

#include "base/text/utf8.h"

namespace logs {

Text ItemFactsKeys::next(const Text& name) {
  auto met = std::find_if(met_.begin(), met_.end(), [&](const auto& m) { return m.first == name; });
  if (met == met_.end()) met = met_.insert(met_.end(), {name, 0});
  ++met->second;
  Text key = name;
  if (met->second > 1) key += platform::textFromAscii("#" + std::to_string(met->second));
  return key;
}

}  // namespace logs
