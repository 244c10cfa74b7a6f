// The header's facts, each read once through its source; the module's own as it gives them.
#include "host/render/report_header.h"

#include "base/options/version_line.h"
#include "base/system/real_clock.h"
#include "base/text/file_name_text.h"
#include "base/text/utf8.h"
#include "host/render/date_text.h"

namespace qz {
namespace {

// Builds the header in two steps and writes it out for JSON. gatherReportHeader makes a new record
// with the host's own fields, addReportFacts then adds the module's to it, and headerDictionary
// turns the result into a dictionary. The last two walk kHeaderFields, so a new row there needs no
// change in them.
constexpr std::u16string_view kProgramName = u"qzreport";

}  // namespace

Dictionary headerDictionary(const ReportHeader& header) {
  Dictionary dictionary;
  for (const HeaderField& field : kHeaderFields) {
    if (const std::optional<Text>& value = header.*field.text) {
      dictionary.set(Text(field.key), *value);
    }
  }
  if (!header.coverage.empty()) dictionary.set(u"coverage", coverageDictionary(header.coverage));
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
  // An empty `now` is allowed and means the system clock; calling an empty std::function would
  // throw.
  const Date now = sources.now ? sources.now() : platform::RealClock().now();
  header.reportTime = platform::textFromAscii(isoDateText(now).value_or("(invalid date)"));
  return header;
}

void addReportFacts(const PropertyValue* facts, ReportHeader& header) {
  const Dictionary* dictionary = facts != nullptr ? facts->dictionary() : nullptr;
  if (dictionary == nullptr) return;
  for (const HeaderField& field : kHeaderFields) {
    // Keeps the module from replacing the host's own fields: a "hostName" among its facts is
    // ignored.
    if (!field.fromModule) continue;
    const PropertyValue* value = dictionary->find(Text(field.key));
    // A missing or non-text fact leaves the field as it was.
    if (const Text* text = value != nullptr ? value->text() : nullptr) header.*field.text = *text;
  }
}

}  // namespace qz
