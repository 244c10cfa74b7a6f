// Matching the coverage's runs of levels to the report's items by name key.
#include "host/render/line_levels.h"

#include "host/render/report_summary.h"
#include "logitem/item_facts_key.h"

namespace qz {

// Returns one slot per report item, so indexes match the report's even where an item is skipped
// and its runs stay empty.
std::vector<LevelRuns> levelRunsByItem(const std::vector<ItemCoverage>& coverage,
                                       const Dictionary& report) {
  const List* items = reportItems(report);
  std::vector<LevelRuns> levels(items != nullptr ? items->size() : 0);
  if (coverage.empty() || items == nullptr) return levels;
  logs::ItemFactsKeys keys;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const Dictionary* item = (*items)[i].dictionary();
    const PropertyValue* name = item != nullptr ? item->find(u"_name") : nullptr;
    if (name == nullptr || name->text() == nullptr) continue;
    // One `keys` serves the whole loop, since a name key's second item must come out as "KEY#2" to
    // find its own entry.
    const Text key = keys.next(*name->text());
    for (const ItemCoverage& entry : coverage) {
      if (entry.key == key) levels[i] = entry.levelRuns;
    }
  }
  return levels;
}

}  // namespace qz
