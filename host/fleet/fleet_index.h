// The fleet index: every JSON file in a folder (and in the folders directly inside it, one
// per machine as the Ansible role fetches them) read in one streaming pass each, one row per
// file, sorted so that what needs a look comes first; each report's own page made beside it
// from its JSON; then one page and one JSON summary of all of them in the folder.
//
//   DIR/index.html   DIR/index.json   DIR/web-1/report.json -> DIR/web-1/report.html
//
// Memory is the rows (a few short texts each) and one report at a time, for its page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/errors/result.h"
#include "host/fleet/report_digest.h"
#include "host/render/report_header.h"

namespace qz::fleet {

struct IndexRow {
  std::string file;  // relative to the folder, as the system names it (any bytes)
  ReportDigest digest;
  std::optional<std::string> page;  // the report's page, relative to the folder, once made
  Text pageProblem;                 // why no page could be made for a report
};

// What needs a look first: failed runs, then damaged files, then reports by their findings
// (critical, error, warning, notice, then others, most first) and items cut, then foreign
// files; ties by host name, then file name.
bool needsALookBefore(const IndexRow& a, const IndexRow& b);

struct IndexOptions {
  bool makePages = true;
};

struct IndexResult {
  std::vector<IndexRow> rows;  // sorted
  std::string pagePath, summaryPath;
};

// Reads the folder at `directory` and writes the index; a one-line reason when the folder
// cannot be listed or the index cannot be written (a page that cannot be made is a row's
// problem, not the index's).
Result<IndexResult> buildFleetIndex(const std::string& directory, const ReportHeader& madeBy,
                                    const IndexOptions& options = {});

// The rows of the folder, sorted, without writing anything (the pages neither).
Result<std::vector<IndexRow>> readFleetRows(const std::string& directory);

// A relative path as a link's target: every byte but letters, digits, "-._~/" percent-encoded,
// so no name can become a scheme, a query or markup.
std::string linkTarget(const std::string& relativePath);

}  // namespace qz::fleet
