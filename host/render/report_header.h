// The lines that open every report, in every format: which program made it, on which
// machine, when, and what the module says of its update (which system log store it read).
//
//   ReportHeader header = gatherReportHeader();          // this machine, now
//   header.hostName == u"build-7";
//   addReportFacts(reporter.reportFacts(), header);      // header.systemLogStore == u"journal"
//
// The header is a plain record of texts, walked through kHeaderFields by the renderers (and
// by anything else that rewrites texts), so a field added here reaches every format. A field
// without a value has no line: the module's facts are shown only when the module gives them.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "base/system/machine_names.h"
#include "base/text/date.h"
#include "host/render/item_coverage.h"
#include "platform/qzsupport/property_value.h"

namespace qz {

struct ReportHeader {
  std::optional<Text> program;        // "qzreport"
  std::optional<Text> version;        // as --version gives it: "0.1 (git 1b4afd6)"
  std::optional<Text> hostName;       // as the kernel names the machine; may hold any bytes
  std::optional<Text> kernelRelease;  // uname's release
  std::optional<Text>
      reportTime;  // when the report was taken, UTC, ISO 8601: "2026-12-22T15:46:37Z"
  // The module's facts: the store its system log items read ("journal", "native" or "none")
  // and where that store's files are (empty for none).
  std::optional<Text> systemLogStore;
  std::optional<Text> systemLogStorePlace;
  // Which catalogue the module walked ("standard" or "linux"), when the host chose one.
  std::optional<Text> catalogue = std::nullopt;
  // What the host was asked to narrow the store items to, and what its redaction replaced
  // (the categories), each only when asked for.
  std::optional<Text> narrowing = std::nullopt;
  std::optional<Text> redaction = std::nullopt;
  // What each item covers, when asked for: shown after the fields, in JSON as "coverage".
  std::vector<ItemCoverage> coverage = {};

  friend bool operator==(const ReportHeader&, const ReportHeader&) = default;
};

struct HeaderField {
  std::u16string_view key;  // the member's key in the JSON format, and in the module's facts
  std::string_view label;   // what the text and HTML formats call it
  std::optional<Text> ReportHeader::*text;
  bool fromModule = false;  // given by the module's facts, not found by the host
};

// Every field, in the order the formats show them.
inline constexpr std::array<HeaderField, 10> kHeaderFields = {{
    {u"program", "Program", &ReportHeader::program},
    {u"version", "Version", &ReportHeader::version},
    {u"hostName", "Host name", &ReportHeader::hostName},
    {u"kernelRelease", "Kernel release", &ReportHeader::kernelRelease},
    {u"reportTime", "Report time", &ReportHeader::reportTime},
    {u"systemLogStore", "System log store", &ReportHeader::systemLogStore, true},
    {u"systemLogStorePlace", "Store location", &ReportHeader::systemLogStorePlace, true},
    {u"catalogue", "Catalogue", &ReportHeader::catalogue, true},
    {u"narrowing", "Narrowed to", &ReportHeader::narrowing},
    {u"redaction", "Redacted", &ReportHeader::redaction},
}};

// The key of the header in the JSON format, a member beside the report dictionary's own.
inline constexpr std::u16string_view kHeaderJsonKey = u"reportHeader";

// The header as the JSON format writes it: one text member per field that has a value, in
// table order, then "coverage" when the header has it.
Dictionary headerDictionary(const ReportHeader& header);

// Where the host's own facts come from. Default-made, this machine: uname and the system
// clock; tests fix each one.
struct HeaderSources {
  std::function<platform::MachineNames()> machine = platform::machineNames;
  std::function<Date()> now;  // the system clock when empty
};

// The host's own fields: program, version, host name, kernel release, report time.
ReportHeader gatherReportHeader(const HeaderSources& sources = {});

// The module's fields, from the facts its reporter gives after the update (a dictionary, or
// NULL for none): each field whose key is there with a text. Whatever else the facts hold is
// not the header's.
void addReportFacts(const PropertyValue* facts, ReportHeader& header);

}  // namespace qz
