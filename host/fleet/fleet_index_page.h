// The fleet index as one self-contained HTML5 page: a row per file of the folder, each
// report's row linking to the machine's own page beside its JSON. Same rules as the report's
// page: it loads nothing, its one script and style sheet are named by hash in its
// Content-Security-Policy, every text is escaped where it lands, and without scripting every
// row is there (only the filter box is missing).
#pragma once

#include <string>
#include <vector>

#include "host/fleet/fleet_index.h"
#include "host/output/output_stream.h"

namespace qz::fleet {

void renderIndexPage(const std::vector<IndexRow>& rows, const ReportHeader& madeBy,
                     OutputStream& out);

std::string indexPagePolicy();

// What a row's first cell says: "failed run", "damaged", "foreign", "look" (a report with
// findings of error or worse) or "report".
std::string_view rowState(const IndexRow& row);

}  // namespace qz::fleet
