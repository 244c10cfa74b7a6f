// The summary that opens the readable formats: one row per item, in report order, saying
// what the item is, where it comes from, how large it is, when it changed and whether its
// text was cut to its newest part.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "logitem/truncation_marker.h"
#include "platform/qzsupport/property_value.h"

namespace qz {

struct SummaryRow {
  Text title;   // as the item's section is headed
  Text source;  // empty when the item has none
  Text size;    // the item's size text ("5.1 KB"); empty when it has none
  std::optional<Date> lastModified;
  bool cut = false;  // the collector left the older part of the contents out (itemWasCut)

  friend bool operator==(const SummaryRow&, const SummaryRow&) = default;
};

using logs::kTruncationMarker;

// Whether the item's collector cut its text, as the item's own keys establish it, never from
// a text that merely begins with dots ("...resumed"): a store item's marker is a line of its
// own; a file item (its size is the file's, and its date comes before its contents) was cut
// when the text begins with the marker and the file holds more bytes than the text would in
// UTF-8; a command's output is cut without a marker, and any other item says nothing.
bool itemWasCut(const Dictionary& item);

// What that rule looks at, for a reader that never holds the item whole (the fleet index
// streams its reports): the same rule on the same facts.
struct CutEvidence {
  std::u16string_view contentsStart;  // at least the first kCutEvidenceUnits of the contents
  std::uint64_t contentsUtf8Bytes = 0;
  bool hasPath = false;
  bool dateBeforeContents = false;  // a "lastModified" key stands before "contents"
  std::optional<std::uint64_t> byteSize;
};
inline constexpr std::size_t kCutEvidenceUnits = kTruncationMarker.size() + 1;
bool itemWasCut(const CutEvidence& evidence);

// One row per element of the report's "_items" (none without an item list). An element that
// is not a record is titled so and has nothing else.
std::vector<SummaryRow> reportSummary(const Dictionary& report);

// The report's item list, or nothing when it has none.
const List* reportItems(const Dictionary& report);

}  // namespace qz
