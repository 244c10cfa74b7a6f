// Each line is one object of the JSON writer's, written without whitespace.
#include "host/render/report_ndjson_renderer.h"

#include "host/render/findings_section.h"
#include "host/render/item_fields.h"
#include "host/render/report_json_writer.h"
#include "host/render/report_summary.h"

namespace qz {

void renderReportNdjson(const ReportHeader& header, const Dictionary& report, OutputStream& out) {
  renderReportNdjson(header, report, {}, out);
}

// Findings lines go out first, then one line per item, each a compact object closed by a line feed
// written here, since the JSON writer adds none.
void renderReportNdjson(const ReportHeader& header, const Dictionary& report,
                        const std::vector<findings::Finding>& found, OutputStream& out) {
  // A missing host name or time becomes an empty text, so both keys stand in every line.
  // JsonMember holds only a reference, so these two values must outlive the calls below.
  const PropertyValue hostName = header.hostName.value_or(Text());
  const PropertyValue reportTime = header.reportTime.value_or(Text());
  if (!found.empty()) {
    const PropertyValue findingsList = findingsValue(found, reportSummary(report));
    for (const PropertyValue& finding : *findingsList.list()) {
      writeJsonObject({{u"hostName", hostName}, {u"reportTime", reportTime}, {u"finding", finding}},
                      out, JsonLayout::kCompact);
      out.write("\n");
    }
  }
  const List* items = reportItems(report);
  // Findings lines are already written by now; without an item list the output ends with them.
  if (items == nullptr) return;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const PropertyValue& element = (*items)[i];
    const Dictionary* item = element.dictionary();
    // Counts every element from 1, records or not, so the third element is always itemNumber 3.
    const PropertyValue number = Number(static_cast<std::uint64_t>(i + 1));
    const PropertyValue title =
        item != nullptr ? itemTitleOf(*item) : Text(u"Item that is not a record");
    writeJsonObject({{u"hostName", hostName},
                     {u"reportTime", reportTime},
                     {u"itemNumber", number},
                     {u"title", title},
                     {u"item", element}},
                    out, JsonLayout::kCompact);
    out.write("\n");
  }
}

}  // namespace qz
