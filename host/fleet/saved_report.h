// A report saved in the JSON format, read back into the header and the report dictionary the
// renderers take, so that a page (or any format) can be made from it on another machine:
// `qzreport --from-json FILE --format html`, and the fleet index's page for each machine.
//
// What the JSON format changed is turned back: a "lastModified" date written as
// "2026-12-22T15:46:37Z" is a date again; numbers are integers when they have no fraction or
// exponent, else double; null (a value without a JSON form) stays null when written again.
// JSON's true and false, which no report holds, are read as the texts "true" and "false".
#pragma once

#include <optional>
#include <string>

#include "base/errors/result.h"
#include "host/fleet/json_pull_reader.h"
#include "host/render/report_header.h"
#include "platform/qzsupport/property_value.h"

namespace qz::fleet {

struct SavedReport {
  ReportHeader header;       // the seven fields the host writes; missing ones empty
  Dictionary headerMembers;  // the header object whole, keys the host may add since included
  Dictionary report;         // every other top-level member, in its order
};

// The report, or a one-line reason: a syntax error where it stands, or why the value is no
// report (not an object, no "reportHeader" object).
Result<SavedReport> readSavedReport(JsonPullReader& reader);
Result<SavedReport> loadSavedReport(const std::string& path);

// "2026-12-22T15:46:37Z" as the JSON writer writes a date (years of four digits); nothing for
// any other text.
std::optional<Date> dateOfIsoText(std::u16string_view text);

}  // namespace qz::fleet
