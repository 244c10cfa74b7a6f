// What the fleet index shows of one JSON file, read in one streaming pass that keeps only a
// few short texts: which machine, when, what was read and how, how many findings of each
// severity, how many items were cut. The items' contents are read and checked, never kept,
// so a report of any size costs the reader's chunk.
//
// A file is a report; damaged (not valid JSON: what was read of a header before the fault is
// kept); a record of a run (the Ansible role writes one per host, and one whose run failed
// is listed with its error line); or foreign (valid JSON, but no report).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/fleet/json_pull_reader.h"
#include "platform/qzsupport/property_value.h"

namespace qz::fleet {

enum class DigestKind { kReport, kDamaged, kFailedRun, kRunRecord, kForeign };

// The severities of findings, most urgent first.
inline constexpr std::array<std::u16string_view, 4> kSeverities = {u"critical", u"error",
                                                                   u"warning", u"notice"};

struct ReportDigest {
  DigestKind kind = DigestKind::kForeign;
  Text problem;  // why it is damaged or foreign, or the failed run's error line
  Text hostName, reportTime, catalogue, systemLogStore;
  std::optional<bool> redacted;  // nothing when the report does not say
  // Findings by severity (kSeverities' order); nothing when the report has no findings part.
  std::optional<std::array<std::uint64_t, kSeverities.size()>> findings;
  std::uint64_t otherFindings = 0;  // findings of a severity not in the table
  std::uint64_t items = 0;
  std::uint64_t itemsCut = 0;
};

// The longest text of a digest that is kept; longer ones are cut there.
inline constexpr std::size_t kDigestTextUnits = 256;

ReportDigest digestReport(JsonPullReader& reader);
ReportDigest digestReportFile(const std::string& path);

}  // namespace qz::fleet
