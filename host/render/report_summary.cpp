// Summary rows read from each item's own keys.
#include "host/render/report_summary.h"

#include "host/render/item_fields.h"

namespace qz {
namespace {

SummaryRow rowOf(const Dictionary& item) {
  SummaryRow row;
  row.title = itemTitleOf(item);
  if (const Text* source = itemTextAt(item, u"source")) row.source = *source;
  if (const Text* size = itemTextAt(item, u"size")) row.size = *size;
  if (const PropertyValue* date = item.find(u"lastModified"); date != nullptr && date->date()) {
    row.lastModified = *date->date();
  }
  if (const Text* contents = itemTextAt(item, u"contents")) {
    row.cut = beginsWithTruncationMarker(*contents);
  }
  return row;
}

}  // namespace

bool beginsWithTruncationMarker(std::u16string_view contents) {
  return contents.starts_with(kTruncationMarker);
}

const List* reportItems(const Dictionary& report) {
  const PropertyValue* items = report.find(u"_items");
  return items != nullptr ? items->list() : nullptr;
}

std::vector<SummaryRow> reportSummary(const Dictionary& report) {
  std::vector<SummaryRow> rows;
  const List* items = reportItems(report);
  if (items == nullptr) return rows;
  rows.reserve(items->size());
  for (const PropertyValue& element : *items) {
    if (const Dictionary* item = element.dictionary()) {
      rows.push_back(rowOf(*item));
    } else {
      rows.emplace_back().title = u"Item that is not a record";
    }
  }
  return rows;
}

}  // namespace qz
