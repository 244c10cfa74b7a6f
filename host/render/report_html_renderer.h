// The report as one self-contained HTML5 page: the header, a summary table whose rows link
// to the items, then each item's values and its contents with line numbers. The page loads
// nothing from anywhere; its one script (a filter over the rows and the contents) and its
// one style sheet are inline and named by hash in the page's Content-Security-Policy, which
// forbids every other script, style and load. Without scripting everything stays readable;
// only the filter is missing.
//
// Every text of the report is escaped where it lands (see html_text.h); the script reads
// the few texts it needs from a JSON block that the browser never runs.
#pragma once

#include <string>
#include <vector>

#include "host/findings/report_findings.h"
#include "host/output/output_stream.h"
#include "host/render/report_header.h"
#include "platform/qzsupport/property_value.h"

namespace qz {

// Writes the page to `out` as it walks the items, a block of lines at a time.
void renderReportHtml(const ReportHeader& header, const Dictionary& report, OutputStream& out);

// The same with the findings in a section at the top, each linked to its first and last
// line, which are marked (class "finding"). Without findings the page is the one above.
void renderReportHtml(const ReportHeader& header, const Dictionary& report,
                      const std::vector<findings::Finding>& found, OutputStream& out);

// The Content-Security-Policy the page carries; with findings, it also names their style.
std::string reportPagePolicy(bool withFindings = false, bool withLevels = false);

}  // namespace qz
