// The fleet index as JSON, for programs: the same rows as the page, in the same order.
//
//   {"fleetIndex": {"program": "qzreport", "version": "0.1", "madeAt": "...Z", "files": 3,
//                   "reports": 2, "failedRuns": 1, "damaged": 0, "foreign": 0},
//    "machines": [{"state": "failed run", "file": "web-2/run.json", "page": null,
//                  "hostName": "web-2", ..., "problem": "qzreport: ..."}, ...]}
//
// A value the file did not say is null; texts are escaped by the JSON writer.
#pragma once

#include <vector>

#include "host/fleet/fleet_index.h"
#include "host/output/output_stream.h"

namespace qz::fleet {

void writeIndexSummary(const std::vector<IndexRow>& rows, const ReportHeader& madeBy,
                       OutputStream& out);

}  // namespace qz::fleet
