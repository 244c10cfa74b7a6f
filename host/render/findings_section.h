// The findings as each format shows them: a JSON list under one top-level key, a section of
// the text format after the summary, and the page's links from a finding to its lines. A
// report without findings shows none of these, so it reads exactly as it did before.
//
//   "findings": [{"rule": "oom-kill", "title": "...", "severity": "critical", "count": 3,
//                 "first": {"item": 1, "itemTitle": "System Log", "line": 120},
//                 "last": {"item": 3, "itemTitle": "Kernel Log", "line": 388},
//                 "details": ["postgres (pid 4242)"], "hint": "..."}]
//
// "item" counts from 1 in the report's "_items", as the page's anchors do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/findings/report_findings.h"
#include "host/render/report_summary.h"
#include "platform/qzsupport/property_value.h"

namespace qz {

// The JSON format's key for the findings, after the header's.
inline constexpr std::u16string_view kFindingsJsonKey = u"findings";

// The findings as the JSON format writes them (the rows give the items' titles).
PropertyValue findingsValue(const std::vector<findings::Finding>& found,
                            const std::vector<SummaryRow>& rows);

// The findings of a report saved in the JSON format, taken out of it (its "findings" member
// removed): the inverse of findingsValue. A member that is not such a list stays where it is
// and gives no findings.
std::vector<findings::Finding> takeSavedFindings(Dictionary& savedReport);

// The text format's section, ending with an empty line:
//
//   Findings: 1
//   [critical] The out-of-memory killer ended a process: 3 lines (oom-kill)
//     First:  System Log, line 120
//     Last:   Kernel Log, line 388
//     Detail: postgres (pid 4242), java (pid 5150)
//     Hint:   Memory ran out; check which process grew.
std::string findingsText(const std::vector<findings::Finding>& found,
                         const std::vector<SummaryRow>& rows);

// The page's id of one line of an item's contents ("item-3-line-42"), for the lines a
// finding links to.
std::string lineAnchor(std::size_t itemIndex, std::uint64_t line);

// The line numbers of each item that a finding links to, by item index.
std::vector<std::vector<std::uint64_t>> linkedLines(const std::vector<findings::Finding>& found,
                                                    std::size_t itemCount);

// The rule's id as text (ids are ASCII in rules files; anything else is shown replaced).
Text ruleIdText(const findings::Finding& finding);

// "System Log, line 42" (an item beyond the rows is named by its number).
Text placeText(const findings::LinePlace& place, const std::vector<SummaryRow>& rows);

}  // namespace qz
