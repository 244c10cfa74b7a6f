// The page, top to bottom: head, title line, filter box, the table, the script.
#include "host/fleet/fleet_index_page.h"

#include "base/text/file_name_text.h"
#include "host/fleet/page/fleet_index_assets.h"
#include "host/render/content_hash.h"
#include "host/render/html_text.h"

namespace qz::fleet {
namespace {

// Builds the fleet index as one HTML page and passes it to an output stream in pieces.
// renderIndexPage() counts the rows for the title, lays out the head, table and script in one
// string, and lets writeRow() append a table row per IndexRow in the order given. Between rows
// spillWhenFull() hands the string on and empties it, so the page is not held whole in memory.
// Texts from the rows are escaped by appendHtmlText() and links are made by linkTarget(). The
// style and script constants go both into the body and into the hashes of indexPagePolicy().
constexpr std::size_t kSpillBytes = 64 * 1024;

// The limit is tested after a whole row, so the buffer may pass 64 KiB by part of one row. What is
// left below the limit stays in `html`, and the caller has to write it at the end.
void spillWhenFull(std::string& html, OutputStream& out) {
  if (html.size() < kSpillBytes) return;
  out.write(html);
  html.clear();
}

// `cls` lands in the attribute without escaping, so pass only fixed words, not text from a report.
void cell(std::string& html, std::u16string_view text, const char* cls = nullptr) {
  html += cls != nullptr ? std::string("<td class=\"") + cls + "\">" : std::string("<td>");
  if (text.empty()) {
    html += "-";
  } else {
    appendHtmlText(html, text);
  }
  html += "</td>";
}

// A count of 0 prints "0", while no value prints "-", so "none found" and "not known" stay apart.
void countCell(std::string& html, std::optional<std::uint64_t> count) {
  html += "<td class=\"n\">";
  html += count ? std::to_string(*count) : "-";
  html += "</td>";
}

bool isReport(const IndexRow& row) { return row.digest.kind == DigestKind::kReport; }

void writeRow(const IndexRow& row, std::string& html) {
  const ReportDigest& d = row.digest;
  const std::string_view state = rowState(row);
  html += "<tr class=\"";
  // A space would split the attribute into two classes, so "failed run" becomes "failed"; the
  // other states are single words already.
  html += state == "failed run" ? "failed" : std::string(state);
  html += "\"><td class=\"state\">";
  html += state;
  html += "</td><td class=\"text\">";
  if (row.page) {
    html += "<a href=\"" + linkTarget(*row.page) + "\">";
    // A page without a host name still needs link text, or there would be nothing to click.
    appendHtmlText(html, d.hostName.empty() ? u"(no host name)" : std::u16string_view(d.hostName));
    html += "</a>";
  } else if (d.hostName.empty()) {
    html += "-";
  } else {
    appendHtmlText(html, d.hostName);
  }
  html += "</td>";
  cell(html, d.reportTime, "word");
  cell(html, d.catalogue, "word");
  cell(html, d.systemLogStore, "word");
  cell(html, d.redacted ? (*d.redacted ? u"yes" : u"no") : u"", "word");
  for (std::size_t i = 0; i < kSeverities.size(); ++i) {
    // The digest can hold findings from a file that had no report header, hence the second test.
    // The order of kSeverities has to match the four severity headings of the table.
    countCell(html, d.findings && isReport(row) ? std::optional((*d.findings)[i]) : std::nullopt);
  }
  countCell(html, isReport(row) ? std::optional(d.itemsCut) : std::nullopt);
  countCell(html, isReport(row) ? std::optional(d.items) : std::nullopt);
  cell(html, platform::decodeFileName(row.file), "text");
  Text note = d.problem;
  // The page problem replaces the digest's own problem; the two are not joined.
  if (!row.pageProblem.empty()) note = u"no page: " + row.pageProblem;
  cell(html, note, "text");
  html += "</tr>\n";
}

}  // namespace

// The page and the JSON summary both take their state word from here. A run record that did not
// fail counts as foreign.
std::string_view rowState(const IndexRow& row) {
  switch (row.digest.kind) {
    case DigestKind::kFailedRun:
      return "failed run";
    case DigestKind::kDamaged:
      return "damaged";
    case DigestKind::kForeign:
    case DigestKind::kRunRecord:
      return "foreign";
    case DigestKind::kReport:
      break;
  }
  const auto& findings = row.digest.findings;
  return findings && ((*findings)[0] > 0 || (*findings)[1] > 0) ? "look" : "report";
}

std::string indexPagePolicy() {
  // Both inputs are constants, so the hashes are worked out once, on the first call.
  static const std::string policy = "default-src 'none'; script-src 'sha256-" +
                                    sha256Base64(kIndexPageScript) + "'; style-src 'sha256-" +
                                    sha256Base64(kIndexPageStyle) +
                                    "'; img-src 'none'; base-uri 'none'; form-action 'none'";
  return policy;
}

void renderIndexPage(const std::vector<IndexRow>& rows, const ReportHeader& madeBy,
                     OutputStream& out) {
  // The totals stand in the title, so the rows are counted before any is written. Foreign files
  // show up only in the file total: one report, one damaged and one foreign file give "1 report, 1
  // failed or damaged, 3 files".
  std::size_t reports = 0, problems = 0;
  for (const IndexRow& row : rows) {
    if (isReport(row)) ++reports;
    if (row.digest.kind == DigestKind::kFailedRun || row.digest.kind == DigestKind::kDamaged) {
      ++problems;
    }
  }
  const std::string counts = std::to_string(reports) + (reports == 1 ? " report" : " reports") +
                             ", " + std::to_string(problems) + " failed or damaged, " +
                             std::to_string(rows.size()) + (rows.size() == 1 ? " file" : " files");
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
      indexPagePolicy() +
      "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n<title>Fleet index: " +
      counts + "</title>\n<style>";
  html += kIndexPageStyle;
  html += "</style>\n</head>\n<body>\n<h1>Fleet index</h1>\n<p class=\"made\" id=\"qz-made\">";
  html += counts + "; made ";
  appendHtmlText(html, madeBy.reportTime.value_or(Text()));
  html += " by ";
  appendHtmlText(html, madeBy.program.value_or(Text()));
  html += " ";
  appendHtmlText(html, madeBy.version.value_or(Text()));
  html +=
      "</p>\n<div id=\"qz-filter\" hidden><label>Filter <input id=\"qz-query\" type=\"search\" "
      "autocomplete=\"off\" spellcheck=\"false\"></label><span id=\"qz-status\" "
      "role=\"status\"></span></div>\n"
      "<table id=\"qz-fleet\">\n<thead><tr><th>State</th><th>Host</th><th>Report time</th>"
      "<th>Catalogue</th><th>Store</th><th>Redacted</th><th>Critical</th><th>Error</th>"
      "<th>Warning</th><th>Notice</th><th>Items cut</th><th>Items</th><th>File</th>"
      "<th>Note</th></tr></thead>\n<tbody>\n";
  for (const IndexRow& row : rows) {
    writeRow(row, html);
    spillWhenFull(html, out);
  }
  html += "</tbody>\n</table>\n<script>";
  // The hash covers exactly what stands between the tags. Even a line break added around the
  // constant would make the browser refuse the script; the style sheet above is bound in the same
  // way.
  html += kIndexPageScript;
  html += "</script>\n</body>\n</html>\n";
  out.write(html);
}

}  // namespace qz::fleet
