// Findings over a whole report: every item's contents scanned once by the engine, the
// matching lines counted per rule, and the rules that matched ranked, most serious first.
//
//   std::vector<Finding> found = reportFindings(report, engine);
//   found[0].ruleId == "oom-kill"; found[0].count == 3; found[0].last.item == 0 ...
//
// Lines are numbered as the page numbers them: from 1, each ending at a line feed (a final
// line feed starts no line of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/findings/finding_rule.h"
#include "host/findings/rule_engine.h"
#include "platform/qzsupport/property_value.h"

namespace findings {

// At most this many distinct details are kept per finding, in the order they were met.
inline constexpr std::size_t kMaxDetails = 5;

struct LinePlace {
  std::size_t item = 0;    // the item's index in the report's "_items"
  std::uint64_t line = 0;  // from 1

  friend bool operator==(const LinePlace&, const LinePlace&) = default;
};

struct Finding {
  std::string ruleId;
  platform::Text title;
  Severity severity = Severity::kWarning;
  std::uint64_t count = 0;  // matching lines
  LinePlace first;
  LinePlace last;
  std::vector<platform::Text> details;
  platform::Text hint;

  friend bool operator==(const Finding&, const Finding&) = default;
};

// The findings of the report's items, ranked by severity, then by count (most first), then
// by rule id. A rule with a threshold counts only in the items where, at some point,
// `count` of its lines fall within `seconds` (lines without a time at their start are left
// out of that measure; in an item where no line has one, its lines are counted as a whole).
// A large report's items are scanned on a few threads at once; the findings are the same.
std::vector<Finding> reportFindings(const qz::Dictionary& report, const RuleEngine& engine);

// The same over one text, as item 0: for tests, the fuzz target and the benchmarks.
std::vector<Finding> textFindings(std::string_view utf8, const RuleEngine& engine);

// Whether a rule applies to an item: its item list is empty, or names the item's "_name",
// "description", "source" or "path".
bool ruleAppliesTo(const Rule& rule, const qz::Dictionary& item);

}  // namespace findings
