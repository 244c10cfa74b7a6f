// The report as JSON lines (ndjson), for log stores that take one document per line: one
// compact JSON object per item, each carrying the header's host name and report time, so a
// line read alone still says which machine and which run it comes from.
//
//   {"hostName":"build-7","reportTime":"2026-12-22T15:46:37Z","itemNumber":1,
//    "title":"Mail Log","item":{"_name":"mail_log_description",...}}
//
// The item is the report's own element, unchanged, under "item"; its texts are escaped as the
// JSON format escapes them, so no line break of a log ever ends a line of the output.
#pragma once

#include <vector>

#include "host/findings/report_findings.h"
#include "host/output/output_stream.h"
#include "host/render/report_header.h"
#include "platform/qzsupport/property_value.h"

namespace qz {

// One line per element of the report's "_items", in report order; nothing without items.
void renderReportNdjson(const ReportHeader& header, const Dictionary& report, OutputStream& out);

// The same after one line per finding, most serious first, each with the host and time:
//   {"hostName":"build-7","reportTime":"...","finding":{"rule":"oom-kill",...}}
// Without findings the lines are the ones above.
void renderReportNdjson(const ReportHeader& header, const Dictionary& report,
                        const std::vector<findings::Finding>& found, OutputStream& out);

}  // namespace qz
