// The summary that opens the readable formats: one row per item, in report order, saying
// what the item is, where it comes from, how large it is, when it changed and whether its
// text was cut to its newest part.
#pragma once

#include <optional>
#include <vector>

#include "platform/qzsupport/property_value.h"

namespace qz {

struct SummaryRow {
  Text title;   // as the item's section is headed
  Text source;  // empty when the item has none
  Text size;    // the item's size text ("5.1 KB"); empty when it has none
  std::optional<Date> lastModified;
  bool cut = false;  // the contents begin with the truncation marker

  friend bool operator==(const SummaryRow&, const SummaryRow&) = default;
};

// The truncation marker every collector puts in front of a text it cut.
inline constexpr std::u16string_view kTruncationMarker = u"...";

bool beginsWithTruncationMarker(std::u16string_view contents);

// One row per element of the report's "_items" (none without an item list). An element that
// is not a record is titled so and has nothing else.
std::vector<SummaryRow> reportSummary(const Dictionary& report);

// The report's item list, or nothing when it has none.
const List* reportItems(const Dictionary& report);

}  // namespace qz
