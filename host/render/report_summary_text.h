// The summary as the text format shows it: a table that fits an 80-column terminal, one
// row per item, its columns as wide as their longest entry allows.
//
//   Summary
//   Item             Size      Last modified     Cut  Source
//   System Log       1.1 KB                           /var/log/vek
//   Mail Log         5.1 KB    2026-12-22 15:46  cut  /var/log/mail.log
//
// Widths count characters. A title longer than its column ends in "…"; a source too long
// for what is left begins with "…" and keeps its end, where a path names its file. Times
// are UTC, to the minute.
#pragma once

#include <string>
#include <vector>

#include "host/render/report_summary.h"

namespace qz {

inline constexpr std::size_t kSummaryWidth = 80;

std::string summaryText(const std::vector<SummaryRow>& rows);

}  // namespace qz
