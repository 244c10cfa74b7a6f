// The header's facts, each read once through its source.
#include "host/render/report_header.h"

#include <algorithm>

#include "base/options/version_line.h"
#include "base/system/real_clock.h"
#include "base/text/file_name_text.h"
#include "base/text/utf8.h"
#include "host/render/date_text.h"

namespace qz {
namespace {

constexpr std::u16string_view kProgramName = u"qzreport";

// The folders of the journal files the rule counted, each once, in the rule's order.
Text journalPlace(const vek::DefaultStorePlaces& places) {
  std::vector<std::string> folders;
  for (const vek::journal::FileSummary& file : vek::journalFilesAt(places)) {
    const std::string folder = file.path.substr(0, file.path.rfind('/'));
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  Text place;
  for (const std::string& folder : folders) {
    if (!place.empty()) place += u", ";
    place += platform::decodeFileName(folder);
  }
  return place;
}

void describeStore(const vek::DefaultStorePlaces& places, ReportHeader& header) {
  // The kind and the place from one look at the journal files.
  const vek::DefaultStoreRun storeRun;
  switch (vek::chooseDefaultStore(places)) {
    case vek::DefaultStoreKind::kJournal:
      header.systemLogStore = u"journal";
      header.systemLogStorePlace = journalPlace(places);
      return;
    case vek::DefaultStoreKind::kNative:
      header.systemLogStore = u"native";
      header.systemLogStorePlace = platform::decodeFileName(places.nativeDirectory);
      return;
    case vek::DefaultStoreKind::kNone:
      header.systemLogStore = u"none";
      return;
  }
}

}  // namespace

Dictionary headerDictionary(const ReportHeader& header) {
  Dictionary dictionary;
  for (const HeaderField& field : kHeaderFields)
    dictionary.set(Text(field.key), header.*field.text);
  return dictionary;
}

ReportHeader gatherReportHeader(const HeaderSources& sources) {
  ReportHeader header;
  header.program = Text(kProgramName);
  header.version = platform::decodeFileName(cli::versionText());
  const platform::MachineNames names =
      sources.machine ? sources.machine() : platform::MachineNames{};
  header.hostName = platform::decodeFileName(names.hostName);
  header.kernelRelease = platform::decodeFileName(names.kernelRelease);
  const Date now = sources.now ? sources.now() : platform::RealClock().now();
  header.reportTime = platform::textFromAscii(isoDateText(now).value_or("(invalid date)"));
  describeStore(sources.storePlaces, header);
  return header;
}

}  // namespace qz
