// Sections of the text format, one per log item.
#include "host/render/report_text_renderer.h"

#include <algorithm>
#include <functional>

#include "base/text/surrogates.h"
#include "base/text/utf8_output.h"
#include "base/text/visible_controls.h"
#include "host/render/findings_section.h"
#include "host/render/item_fields.h"
#include "host/render/line_levels.h"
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

// The mark of a line of this level in the two columns before it: "E " for err and worse,
// "W " for warning, blank for the others and for a line without a level.
std::string_view markOf(int level) {
  if (level >= 0 && level <= 3) return "E ";
  if (level == 4) return "W ";
  return "  ";
}

// Puts each line's mark before it, as the text goes out piece by piece. The marks go in as
// the controls are escaped, after each line feed, which is then exactly one of the text's
// own, so the lines are those the page numbers: a line feed ends a line, a final one starts
// no empty line. A lone CR or any other control stays an escape inside its line, and no line
// opens without its mark.
class LineMarks {
 public:
  explicit LineMarks(const LevelRuns& runs)
      : levels_(runs), markNext_([this](std::string& out) { out += markOf(levels_.next()); }) {}
  LineMarks(const LineMarks&) = delete;
  LineMarks& operator=(const LineMarks&) = delete;

  void appendVisible(std::string& out, std::string_view utf8) {
    if (utf8.empty()) return;
    // A line that the previous piece ended opens here.
    if (atLineStart_) markNext_(out);
    platform::appendVisibleBody(out, utf8, markNext_);
    atLineStart_ = utf8.back() == '\n';
  }

 private:
  LineLevels levels_;
  const std::function<void(std::string&)> markNext_;
  bool atLineStart_ = true;
};

// A long text goes out in slices, so that its UTF-8 never stands whole in memory; a slice
// never ends between the two halves of a surrogate pair, nor between the CR and the LF of a
// line end.
void writeDisplayText(OutputStream& out, std::u16string_view text, LineMarks* marks) {
  constexpr std::size_t kSliceUnits = 8 * 1024;
  std::string visible;
  while (!text.empty()) {
    std::size_t length = std::min(text.size(), kSliceUnits);
    const char16_t last = text[length - 1];
    if (length < text.size() && (isHighSurrogate(last) || last == u'\r')) --length;
    visible.clear();
    const std::string utf8 = utf8ForDisplay(text.substr(0, length));
    if (marks != nullptr) {
      marks->appendVisible(visible, utf8);
    } else {
      platform::appendVisible(visible, utf8, platform::ControlContext::kBody);
    }
    out.write(visible);
    text.remove_prefix(length);
  }
}

// A body ends with a line feed, added when its own text lacks one; an empty one shows as
// `whenEmpty`. With `marks`, each line of a text that is not empty starts with its mark.
void writeBody(OutputStream& out, const PropertyValue& value, std::string_view whenEmpty,
               LineMarks* marks = nullptr) {
  const Text* text = value.text();
  if (text != nullptr && !text->empty()) {
    writeDisplayText(out, *text, marks);
    if (text->back() != u'\n') out.write("\n");
    return;
  }
  std::string body;
  if (text == nullptr && marks != nullptr) {
    marks->appendVisible(body, valueText(value));
  } else if (text == nullptr) {
    body = platform::visibleText(valueText(value), platform::ControlContext::kBody);
  }
  const std::string_view shown = body.empty() ? whenEmpty : std::string_view(body);
  out.write(shown);
  if (shown.empty() || shown.back() != '\n') out.write("\n");
}

void writeContents(OutputStream& out, const Dictionary& item, const LevelRuns& levels) {
  const PropertyValue* contents = item.find(u"contents");
  if (contents == nullptr) {
    out.write("(no contents)\n");
    return;
  }
  if (levels.empty()) {
    writeBody(out, *contents, "(empty)");
    return;
  }
  LineMarks marks(levels);
  writeBody(out, *contents, "(empty)", &marks);
}

void writeItem(OutputStream& out, const Dictionary& item, const LevelRuns& levels) {
  out.write("=== " + platform::visibleText(titleOf(item), platform::ControlContext::kLine) +
            " ===\n");
  for (std::size_t i = 0; i < item.size(); ++i) {
    const Text& key = item.keys()[i];
    const PropertyValue& value = item.valueAt(i);
    if (!isShownElsewhere(item, key, value)) writeLine(out, labelOf(key), valueText(value));
  }
  out.write("\n");
  writeContents(out, item, levels);
}

std::string countText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " item" : " items");
}

// The items' sections, each item's contents marked by the levels of its lines when
// `levels` (by item) has runs for it.
void writeItems(const Dictionary& report, const std::vector<LevelRuns>& levels, OutputStream& out) {
  const PropertyValue* itemsValue = report.find(u"_items");
  const List* items = itemsValue != nullptr ? itemsValue->list() : nullptr;
  if (items == nullptr) {
    out.write("Logs report: no item list\n");
    return;
  }
  out.write("Logs report: " + countText(items->size()) + "\n");
  static const LevelRuns kNone;
  for (std::size_t i = 0; i < items->size(); ++i) {
    out.write("\n");
    if (const Dictionary* item = (*items)[i].dictionary()) {
      writeItem(out, *item, i < levels.size() ? levels[i] : kNone);
    } else {
      out.write("=== Item that is not a record ===\n\n");
      writeBody(out, (*items)[i], "");
    }
  }
}

}  // namespace

void renderReportText(const Dictionary& report, OutputStream& out) { writeItems(report, {}, out); }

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
  const std::vector<LevelRuns> levels = levelRunsByItem(header.coverage, report);
  if (std::any_of(levels.begin(), levels.end(),
                  [](const LevelRuns& runs) { return !runs.empty(); })) {
    opening +=
        "Marks:            E err or more urgent, W warning, at the start of a line of contents\n";
  }
  const std::vector<SummaryRow> rows = reportSummary(report);
  opening += "\n" + summaryText(rows) + "\n";
  if (!found.empty()) opening += findingsText(found, rows);
  out.write(opening);
  writeItems(report, levels, out);
}

std::string renderReportText(const Dictionary& report) {
  StringOutputStream out;
  renderReportText(report, out);
  return out.text();
}

}  // namespace qz
