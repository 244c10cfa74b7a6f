// Matching the coverage's runs of levels to the report's items by name key.
#include "host/render/line_levels.h"

#include <algorithm>
#include <string>

#include "base/text/utf8.h"
#include "host/render/report_summary.h"

namespace qz {

std::vector<LevelRuns> levelRunsByItem(const std::vector<ItemCoverage>& coverage,
                                       const Dictionary& report) {
  const List* items = reportItems(report);
  std::vector<LevelRuns> levels(items != nullptr ? items->size() : 0);
  if (coverage.empty() || items == nullptr) return levels;
  std::vector<std::pair<Text, std::size_t>> seen;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const Dictionary* item = (*items)[i].dictionary();
    const PropertyValue* name = item != nullptr ? item->find(u"_name") : nullptr;
    if (name == nullptr || name->text() == nullptr) continue;
    auto met = std::find_if(seen.begin(), seen.end(),
                            [&](const auto& s) { return s.first == *name->text(); });
    if (met == seen.end()) met = seen.insert(seen.end(), {*name->text(), 0});
    ++met->second;
    Text key = *name->text();
    if (met->second > 1) key += platform::textFromAscii("#" + std::to_string(met->second));
    for (const ItemCoverage& entry : coverage) {
      if (entry.key == key) levels[i] = entry.levelRuns;
    }
  }
  return levels;
}

}  // namespace qz
