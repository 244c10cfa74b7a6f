// Sections of the text format, one per log item.
#include "host/render/report_text_renderer.h"

#include <algorithm>

#include "base/text/surrogates.h"
#include "base/text/utf8_output.h"
#include "base/text/visible_controls.h"
#include "host/render/findings_section.h"
#include "host/render/item_fields.h"
#include "host/render/report_summary_text.h"

namespace qz {
namespace {

constexpr std::size_t kLabelWidth = 15;  // "Last modified: " and the values aligned after it

std::string labelOf(const Text& key) { return utf8ForDisplay(itemKeyLabel(key)); }

std::string valueText(const PropertyValue& value) {
  if (const Text* text = value.text()) return utf8ForDisplay(*text);
  return utf8ForDisplay(itemValueText(value));
}

std::string titleOf(const Dictionary& item) { return utf8ForDisplay(itemTitleOf(item)); }

void writeLine(OutputStream& out, const std::string& label, const std::string& value) {
  std::string head = platform::visibleText(label, platform::ControlContext::kLine) + ":";
  if (head.size() < kLabelWidth)
    head.resize(kLabelWidth, ' ');
  else
    head += ' ';
  out.write(head);
  out.write(platform::visibleText(value, platform::ControlContext::kLine));
  out.write("\n");
}

// A long text goes out in slices, so that its UTF-8 never stands whole in memory; a slice
// never ends between the two halves of a surrogate pair, nor between the CR and the LF of a
// line end.
void writeDisplayText(OutputStream& out, std::u16string_view text) {
  constexpr std::size_t kSliceUnits = 8 * 1024;
  std::string visible;
  while (!text.empty()) {
    std::size_t length = std::min(text.size(), kSliceUnits);
    const char16_t last = text[length - 1];
    if (length < text.size() && (isHighSurrogate(last) || last == u'\r')) --length;
    visible.clear();
    platform::appendVisible(visible, utf8ForDisplay(text.substr(0, length)),
                            platform::ControlContext::kBody);
    out.write(visible);
    text.remove_prefix(length);
  }
}

// A body ends with a line feed, added when its own text lacks one; an empty one shows as
// `whenEmpty`.
void writeBody(OutputStream& out, const PropertyValue& value, std::string_view whenEmpty) {
  const Text* text = value.text();
  if (text != nullptr && !text->empty()) {
    writeDisplayText(out, *text);
    if (text->back() != u'\n') out.write("\n");
    return;
  }
  const std::string body =
      text != nullptr ? std::string()
                      : platform::visibleText(valueText(value), platform::ControlContext::kBody);
  const std::string_view shown = body.empty() ? whenEmpty : std::string_view(body);
  out.write(shown);
  if (shown.empty() || shown.back() != '\n') out.write("\n");
}

void writeContents(OutputStream& out, const Dictionary& item) {
  const PropertyValue* contents = item.find(u"contents");
  if (contents == nullptr) {
    out.write("(no contents)\n");
    return;
  }
  writeBody(out, *contents, "(empty)");
}

void writeItem(OutputStream& out, const Dictionary& item) {
  out.write("=== " + platform::visibleText(titleOf(item), platform::ControlContext::kLine) +
            " ===\n");
  for (std::size_t i = 0; i < item.size(); ++i) {
    const Text& key = item.keys()[i];
    const PropertyValue& value = item.valueAt(i);
    if (!isShownElsewhere(item, key, value)) writeLine(out, labelOf(key), valueText(value));
  }
  out.write("\n");
  writeContents(out, item);
}

std::string countText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " item" : " items");
}

}  // namespace

void renderReportText(const Dictionary& report, OutputStream& out) {
  const PropertyValue* itemsValue = report.find(u"_items");
  const List* items = itemsValue != nullptr ? itemsValue->list() : nullptr;
  if (items == nullptr) {
    out.write("Logs report: no item list\n");
    return;
  }
  out.write("Logs report: " + countText(items->size()) + "\n");
  for (const PropertyValue& itemValue : *items) {
    out.write("\n");
    if (const Dictionary* item = itemValue.dictionary()) {
      writeItem(out, *item);
    } else {
      out.write("=== Item that is not a record ===\n\n");
      writeBody(out, itemValue, "");
    }
  }
}

void renderReportText(const ReportHeader& header, const Dictionary& report, OutputStream& out) {
  renderReportText(header, report, {}, out);
}

void renderReportText(const ReportHeader& header, const Dictionary& report,
                      const std::vector<findings::Finding>& found, OutputStream& out) {
  constexpr std::size_t kHeaderLabelWidth = 18;  // "System log store: "
  std::string opening;
  for (const HeaderField& field : kHeaderFields) {
    if (!(header.*field.text)) continue;
    const Text& value = *(header.*field.text);
    std::string line = std::string(field.label) + ":";
    // An empty value leaves the line at its label, with no spaces after it.
    if (!value.empty()) {
      line.resize(kHeaderLabelWidth, ' ');
      line += platform::visibleText(utf8ForDisplay(value), platform::ControlContext::kLine);
    }
    opening += line + "\n";
  }
  if (!header.coverage.empty()) {
    opening += "Coverage:\n";
    for (const ItemCoverage& item : header.coverage) {
      opening +=
          "  " + platform::visibleText(coverageLine(item), platform::ControlContext::kLine) + "\n";
    }
  }
  const std::vector<SummaryRow> rows = reportSummary(report);
  opening += "\n" + summaryText(rows) + "\n";
  if (!found.empty()) opening += findingsText(found, rows);
  out.write(opening);
  renderReportText(report, out);
}

std::string renderReportText(const Dictionary& report) {
  StringOutputStream out;
  renderReportText(report, out);
  return out.text();
}

}  // namespace qz
