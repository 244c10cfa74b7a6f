// The lines that open every report, in every format: which program made it, on which
// machine, when, and which system log store served the system log items.
//
//   ReportHeader header = gatherReportHeader();          // this machine, now
//   header.hostName == u"build-7"; header.systemLogStore == u"journal";
//
// The header is a plain record of texts, walked through kHeaderFields by the renderers (and
// by anything else that rewrites texts), so a field added here reaches every format.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "base/system/machine_names.h"
#include "base/text/date.h"
#include "platform/qzsupport/property_value.h"
#include "platform/vek/default_store.h"

namespace qz {

struct ReportHeader {
  Text program;         // "qzreport"
  Text version;         // as --version gives it: "0.1 (git 1b4afd6)"
  Text hostName;        // as the kernel names the machine; may hold any bytes
  Text kernelRelease;   // uname's release
  Text reportTime;      // when the report was taken, UTC, ISO 8601: "2026-12-22T15:46:37Z"
  Text systemLogStore;  // the store the default-store rule chose: "journal", "native" or "none"
  Text systemLogStorePlace;  // where that store's files are; empty for none

  friend bool operator==(const ReportHeader&, const ReportHeader&) = default;
};

struct HeaderField {
  std::u16string_view key;  // the member's key in the JSON format
  std::string_view label;   // what the text and HTML formats call it
  Text ReportHeader::*text;
};

// Every field, in the order the formats show them.
inline constexpr std::array<HeaderField, 7> kHeaderFields = {{
    {u"program", "Program", &ReportHeader::program},
    {u"version", "Version", &ReportHeader::version},
    {u"hostName", "Host name", &ReportHeader::hostName},
    {u"kernelRelease", "Kernel release", &ReportHeader::kernelRelease},
    {u"reportTime", "Report time", &ReportHeader::reportTime},
    {u"systemLogStore", "System log store", &ReportHeader::systemLogStore},
    {u"systemLogStorePlace", "Store location", &ReportHeader::systemLogStorePlace},
}};

// The key of the header in the JSON format, a member beside the report dictionary's own.
inline constexpr std::u16string_view kHeaderJsonKey = u"reportHeader";

// The header as the JSON format writes it: one text member per field, in table order.
Dictionary headerDictionary(const ReportHeader& header);

// Where the header's facts come from. Default-made, this machine: uname, the system clock
// and the platform's places for the default-store rule; tests fix each one.
struct HeaderSources {
  std::function<platform::MachineNames()> machine = platform::machineNames;
  std::function<Date()> now;  // the system clock when empty
  vek::DefaultStorePlaces storePlaces;
};

ReportHeader gatherReportHeader(const HeaderSources& sources = {});

}  // namespace qz
