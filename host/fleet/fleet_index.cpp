// The folder is listed once, each JSON file digested in one streaming pass, the rows sorted,
// then each report's page made from its JSON (one report in memory at a time), then the
// index page and the summary, each replacing the one before only once written whole.
#include "host/fleet/fleet_index.h"

#include <algorithm>
#include <tuple>

#include "base/system/posix_file_system.h"
#include "base/text/utf8.h"
#include "base/text/visible_controls.h"
#include "host/fleet/fleet_index_page.h"
#include "host/fleet/fleet_index_summary.h"
#include "host/fleet/saved_report.h"
#include "host/output/report_output.h"
#include "host/render/findings_section.h"
#include "host/render/report_html_renderer.h"

namespace qz::fleet {
namespace {

constexpr std::string_view kJsonSuffix = ".json";
constexpr std::string_view kIndexPageName = "index.html";
constexpr std::string_view kIndexSummaryName = "index.json";

bool isJsonName(const std::string& name) {
  return name.size() > kJsonSuffix.size() && name.ends_with(kJsonSuffix);
}

// Hidden names are left out: among them the temporary files of a report being written.
bool isHidden(const std::string& name) { return name.starts_with('.'); }

std::vector<std::string> sortedNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

int kindRank(DigestKind kind) {
  switch (kind) {
    case DigestKind::kFailedRun:
      return 0;
    case DigestKind::kDamaged:
      return 1;
    case DigestKind::kReport:
      return 2;
    case DigestKind::kForeign:
    case DigestKind::kRunRecord:
      break;
  }
  return 3;
}

// Counts that weigh more come first: negated, so that a plain ascending comparison works.
auto weight(const ReportDigest& d) {
  const auto findings = d.findings.value_or(std::array<std::uint64_t, kSeverities.size()>{});
  return std::make_tuple(kindRank(d.kind), ~findings[0], ~findings[1], ~findings[2], ~findings[3],
                         ~d.otherFindings, ~d.itemsCut);
}

Status writeFile(const std::string& path, const ReportWriter& render) {
  Result<OutputTarget> resolved = resolveOutputTarget(path);
  if (!resolved) return Error{resolved.error()};
  return writeReportTo(*resolved, render);
}

void makePage(const std::string& directory, IndexRow& row) {
  const std::string page = row.file.substr(0, row.file.size() - kJsonSuffix.size()) + ".html";
  Result<SavedReport> loaded = loadSavedReport(directory + "/" + row.file);
  if (!loaded) {
    row.pageProblem = platform::textFromAscii(loaded.error());
    return;
  }
  SavedReport& saved = *loaded;
  // The findings are shown as they were found on the machine, at the top of its page.
  const std::vector<findings::Finding> found = takeSavedFindings(saved.report);
  const Status written = writeFile(directory + "/" + page, [&](OutputStream& out) {
    renderReportHtml(saved.header, saved.report, found, out);
  });
  if (!written) {
    row.pageProblem =
        platform::decodeUtf8Strict(written.error()).value_or(u"cannot write the page");
  } else {
    row.page = page;
  }
}

}  // namespace

bool needsALookBefore(const IndexRow& a, const IndexRow& b) {
  const auto left = weight(a.digest), right = weight(b.digest);
  if (left != right) return left < right;
  if (a.digest.hostName != b.digest.hostName) return a.digest.hostName < b.digest.hostName;
  return a.file < b.file;
}

std::string linkTarget(const std::string& relativePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string target;
  for (const char c : relativePath) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      target += c;
    } else {
      target += '%';
      target += kHex[byte >> 4];
      target += kHex[byte & 0xF];
    }
  }
  // A first segment holding ':' would be a scheme; it cannot (':' is encoded), and "./" makes
  // the path plainly relative even so.
  return "./" + target;
}

Result<std::vector<IndexRow>> readFleetRows(const std::string& directory) {
  const platform::PosixFileSystem files("/");
  const std::optional<std::vector<std::string>> top = files.listDirectory(directory);
  if (!top) return Error{"cannot list the folder '" + platform::visibleName(directory) + "'"};
  std::vector<IndexRow> rows;
  const auto add = [&](const std::string& relative) {
    IndexRow row;
    row.file = relative;
    row.digest = digestReportFile(directory + "/" + relative);
    // A run that went well says so beside its report, which is the row.
    if (row.digest.kind != DigestKind::kRunRecord) rows.push_back(std::move(row));
  };
  for (const std::string& name : sortedNames(*top)) {
    if (isHidden(name) || name == kIndexSummaryName) continue;
    if (isJsonName(name)) {
      add(name);
      continue;
    }
    const std::optional<std::vector<std::string>> inner =
        files.listDirectory(directory + "/" + name);
    if (!inner) continue;
    for (const std::string& file : sortedNames(*inner)) {
      if (!isHidden(file) && isJsonName(file)) add(name + "/" + file);
    }
  }
  std::stable_sort(rows.begin(), rows.end(), needsALookBefore);
  return rows;
}

Result<IndexResult> buildFleetIndex(const std::string& directory, const ReportHeader& madeBy,
                                    const IndexOptions& options) {
  Result<std::vector<IndexRow>> read = readFleetRows(directory);
  if (!read) return Error{read.error()};
  IndexResult result;
  result.rows = std::move(*read);
  if (options.makePages) {
    for (IndexRow& row : result.rows) {
      if (row.digest.kind == DigestKind::kReport) makePage(directory, row);
    }
  }
  result.pagePath = directory + "/" + std::string(kIndexPageName);
  result.summaryPath = directory + "/" + std::string(kIndexSummaryName);
  if (const Status written = writeFile(
          result.pagePath, [&](OutputStream& out) { renderIndexPage(result.rows, madeBy, out); });
      !written) {
    return Error{written.error()};
  }
  if (const Status written =
          writeFile(result.summaryPath,
                    [&](OutputStream& out) { writeIndexSummary(result.rows, madeBy, out); });
      !written) {
    return Error{written.error()};
  }
  return result;
}

}  // namespace qz::fleet
