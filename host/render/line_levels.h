// The level of each line of an item's contents, as the header's coverage gives it in runs:
// matched to the report's items by name key, and walked one line at a time, so that the page
// and the text format mark the same lines.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/render/item_coverage.h"
#include "platform/qzsupport/property_value.h"

namespace qz {

// (level 0 to 7 or -1 for none, lines), from the first line of a text.
using LevelRuns = std::vector<std::pair<int, std::uint64_t>>;

// The runs of each item of `report`, in its order, from the coverage entry of the item's name
// key ("KEY#2" for the second item of a key, as the module names them); none for an item the
// coverage does not name, nor for one that is not a record.
std::vector<LevelRuns> levelRunsByItem(const std::vector<ItemCoverage>& coverage,
                                       const Dictionary& report);

// The level of each next line, in turn: -1 past the last run, as for a line without one.
class LineLevels {
 public:
  explicit LineLevels(const LevelRuns& runs) : run_(runs.begin()), end_(runs.end()) {
    if (run_ != end_) left_ = run_->second;
  }

  int next() {
    while (run_ != end_ && left_ == 0 && ++run_ != end_) left_ = run_->second;
    if (run_ == end_) return -1;
    --left_;
    return run_->first;
  }

 private:
  LevelRuns::const_iterator run_;
  LevelRuns::const_iterator end_;
  std::uint64_t left_ = 0;
};

}  // namespace qz
