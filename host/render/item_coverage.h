// What each item of a report covers, from the module's facts beside the report: for a system
// log item the span of its messages, how many it keeps and how many more its selection had;
// for a file tail the bytes it shows of the file's size. The header shows it when asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text/date.h"
#include "platform/qzsupport/property_value.h"

namespace qz {

struct ItemCoverage {
  Text key;  // the item's name key ("KEY#2" for the second item of a key)
  std::optional<Date> oldest;
  std::optional<Date> newest;
  std::optional<std::uint64_t> kept;
  std::optional<std::uint64_t> more;
  bool moreCounted = true;  // false: the selection had more than `more`
  std::optional<std::uint64_t> bytesShown;
  std::optional<std::uint64_t> bytesTotal;
  // The level of each line of the item's text, in runs from its first line: (level 0 to 7,
  // or -1 for none; lines).
  std::vector<std::pair<int, std::uint64_t>> levelRuns;

  friend bool operator==(const ItemCoverage&, const ItemCoverage&) = default;
};

// The coverage of each item the facts name under "items", in their order; none without.
std::vector<ItemCoverage> itemCoverageOf(const PropertyValue* facts);

// One line for a person: "System Log: 1,192 messages, 2026-12-22 15:00:01 UTC to 2026-12-23
// 10:00:00 UTC, and more than 2,000 older ones left out", "Mail Log: 8 of 8 bytes".
std::string coverageLine(const ItemCoverage& coverage);

// The coverage as the JSON header holds it: per name key, its numbers and dates, and the
// runs of levels as a text of pairs ("lineLevels": "-1 1 6 1190 3 1"), which
// itemCoverageOf reads back as well as the module's list.
Dictionary coverageDictionary(const std::vector<ItemCoverage>& coverage);

}  // namespace qz
