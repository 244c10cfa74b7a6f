// A walk over the report with a stack of its own, by the values' depths.
#include "host/program/report_depth.h"

#include <utility>
#include <vector>

namespace qz {

namespace {

using Pending = std::vector<std::pair<const PropertyValue*, std::size_t>>;

// The entries point into the report's own values, so it must stay unchanged during the walk.
bool anyDeeperThan(Pending pending, std::size_t limit) {
  while (!pending.empty()) {
    // A copy, since pop_back destroys the entry and the pushes below may move the stack.
    const auto [next, depth] = pending.back();
    pending.pop_back();
    if (depth > limit) return true;
    if (const List* list = next->list()) {
      for (const PropertyValue& element : *list) pending.emplace_back(&element, depth + 1);
    } else if (const Dictionary* dictionary = next->dictionary()) {
      for (std::size_t i = 0; i < dictionary->size(); ++i) {
        pending.emplace_back(&dictionary->valueAt(i), depth + 1);
      }
    }
  }
  return false;
}

}  // namespace

bool nestsDeeperThan(const PropertyValue& value, std::size_t limit) {
  return anyDeeperThan({{&value, 1}}, limit);
}

bool nestsDeeperThan(const Dictionary& dictionary, std::size_t limit) {
  // The dictionary, level 1, is never itself pushed, so without this an empty one would pass a
  // limit of 0.
  if (limit == 0) return true;
  Pending pending;
  // With a limit of 1, any member gives true and an empty dictionary false.
  for (std::size_t i = 0; i < dictionary.size(); ++i)
    pending.emplace_back(&dictionary.valueAt(i), 2);
  return anyDeeperThan(std::move(pending), limit);
}

}  // namespace qz
