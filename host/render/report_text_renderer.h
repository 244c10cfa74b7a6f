// The report as text for people: a count of items, then one section per item, headed by
// the title of its name key, with its other values one per line and its contents below.
//
//   Logs report: 1 item
//
//   === Mail Log ===
//   Source:        /var/log/mail.log
//   Size:          5.1 KB
//   Byte size:     5120
//   Last modified: 2026-12-22 15:46:37 UTC
//
//   ...the tail of the mail log...
//
// An item shows the keys it has, in its own order; "description" and "path" are left out
// when they only repeat "_name" and "source". Dates are shown in UTC. A lone surrogate in a
// text shows as U+FFFD (the JSON format keeps it). Control characters are shown as escapes
// (visible_controls.h): in the contents all but tab, line feed and the CR of a CR LF pair, in
// every one-line field (title, label, value) all but tab, so no text can drive a terminal or
// start a line of its own.
//
// With the header's coverage, an item whose lines' levels it gives has each line of its
// contents start with a mark in two columns, "E " for err and more urgent, "W " for warning,
// two blanks for the others, and the header says so in a "Marks:" line:
//
//   E Dec 22 15:46:37 kernel: disk failed
//     Dec 22 15:46:38 cron: started
#pragma once

#include <string>
#include <vector>

#include "host/findings/report_findings.h"
#include "host/output/output_stream.h"
#include "host/render/report_header.h"
#include "platform/qzsupport/property_value.h"

namespace qz {

// The whole text format: the header's fields one per line (its coverage and the marks'
// legend after them when it has them), the summary table, then the report as below.
//
//   Program:          qzreport
//   ...
//   Store location:   /var/log/vek
//
//   Summary
//   Item      Size    Last modified     Cut  Source
//   Mail Log  5.1 KB  2026-12-22 15:46       /var/log/mail.log
//
//   Logs report: 1 item
//   ...
void renderReportText(const ReportHeader& header, const Dictionary& report, OutputStream& out);

// The same with the findings in a section of their own after the summary (none without
// findings: the text is then the one above).
void renderReportText(const ReportHeader& header, const Dictionary& report,
                      const std::vector<findings::Finding>& found, OutputStream& out);

// Writes the text of `report` to `out` as it walks the items (with no header, no marks).
void renderReportText(const Dictionary& report, OutputStream& out);

// The same text as one string, for tests.
std::string renderReportText(const Dictionary& report);

}  // namespace qz
