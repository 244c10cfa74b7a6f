// Written a row at a time; each text through the JSON writer, so there is one escaping.
#include "host/fleet/fleet_index_summary.h"

#include "base/text/file_name_text.h"
#include "base/text/utf8.h"
#include "host/fleet/fleet_index_page.h"
#include "host/render/report_json_writer.h"

namespace qz::fleet {
namespace {

// Writes the fleet rows as one JSON object: totals first, then an array with one object per row.
// writeIndexSummary() counts the kinds, then appends the result of rowJson() for each row and
// passes the string to the stream whenever it reaches 64 KiB. Punctuation and keys are joined by
// hand, while text values go through text() or textOrNull(), which leave quoting and escaping to
// jsonText().
std::string text(std::u16string_view value) {
  return jsonText(PropertyValue(Text(value)), JsonLayout::kCompact);
}

// An empty text and one the file never gave look the same here: both become null.
std::string textOrNull(std::u16string_view value) { return value.empty() ? "null" : text(value); }

std::string count(std::optional<std::uint64_t> value) {
  return value ? std::to_string(*value) : "null";
}

std::string rowJson(const IndexRow& row) {
  const ReportDigest& d = row.digest;
  const bool report = d.kind == DigestKind::kReport;
  // rowState() gives plain ASCII words, widened here because text() takes UTF-16.
  std::string json = "    {\"state\": " + text(platform::textFromAscii(rowState(row)));
  json += ", \"file\": " + text(platform::decodeFileName(row.file));
  // This is the path as text, not percent-encoded as in the HTML page's link.
  json += ", \"page\": " + (row.page ? text(platform::decodeFileName(*row.page)) : "null");
  json += ", \"hostName\": " + textOrNull(d.hostName);
  json += ", \"reportTime\": " + textOrNull(d.reportTime);
  json += ", \"catalogue\": " + textOrNull(d.catalogue);
  json += ", \"systemLogStore\": " + textOrNull(d.systemLogStore);
  json += ", \"redacted\": ";
  json += d.redacted ? (*d.redacted ? "true" : "false") : "null";
  json += ", \"findings\": ";
  // Findings may have been counted in a file that is no report; they are left out, as on the page.
  if (report && d.findings) {
    json += "{";
    for (std::size_t i = 0; i < kSeverities.size(); ++i) {
      // The severity names themselves are the keys, so renaming one in kSeverities changes the
      // format that programs read.
      json += (i > 0 ? ", " : "") + text(kSeverities[i]) + ": " + std::to_string((*d.findings)[i]);
    }
    json += ", \"other\": " + std::to_string(d.otherFindings) + "}";
  } else {
    json += "null";
  }
  json += ", \"items\": " + count(report ? std::optional(d.items) : std::nullopt);
  json += ", \"itemsCut\": " + count(report ? std::optional(d.itemsCut) : std::nullopt);
  Text problem = d.problem;
  if (!row.pageProblem.empty()) problem = u"no page: " + row.pageProblem;
  json += ", \"problem\": " + textOrNull(problem) + "}";
  return json;
}

}  // namespace

void writeIndexSummary(const std::vector<IndexRow>& rows, const ReportHeader& madeBy,
                       OutputStream& out) {
  // A kRunRecord row is counted as foreign, in line with the state word that rowState() gives it.
  std::size_t reports = 0, failed = 0, damaged = 0, foreign = 0;
  for (const IndexRow& row : rows) {
    switch (row.digest.kind) {
      case DigestKind::kReport:
        ++reports;
        break;
      case DigestKind::kFailedRun:
        ++failed;
        break;
      case DigestKind::kDamaged:
        ++damaged;
        break;
      case DigestKind::kForeign:
      case DigestKind::kRunRecord:
        ++foreign;
        break;
    }
  }
  // Program, version and time become "" when the header lacks them, not null as in the rows.
  std::string json =
      "{\n  \"fleetIndex\": {\"program\": " + text(madeBy.program.value_or(Text())) +
      ", \"version\": " + text(madeBy.version.value_or(Text())) +
      ", \"madeAt\": " + text(madeBy.reportTime.value_or(Text())) +
      ", \"files\": " + std::to_string(rows.size()) + ", \"reports\": " + std::to_string(reports) +
      ", \"failedRuns\": " + std::to_string(failed) + ", \"damaged\": " + std::to_string(damaged) +
      ", \"foreign\": " + std::to_string(foreign) + "},\n  \"machines\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The comma goes before each row but the first and depends on `i`, not on the buffer, so
    // emptying `json` between rows cannot lose or double one.
    json += (i > 0 ? ",\n" : "\n") + rowJson(rows[i]);
    if (json.size() >= 64 * 1024) {
      out.write(json);
      json.clear();
    }
  }
  // Without rows the array closes on the same line, as "machines": [].
  json += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
  out.write(json);
}

}  // namespace qz::fleet
