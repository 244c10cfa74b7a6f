// The findings' forms for each format, from the ranked findings and the summary's titles.
#include "host/render/findings_section.h"

#include <algorithm>
#include <optional>

#include "base/text/utf8.h"
#include "base/text/utf8_output.h"
#include "base/text/visible_controls.h"

namespace qz {
namespace {

using findings::Finding;
using findings::LinePlace;

Text asciiText(const std::string& ascii) { return platform::textFromAscii(ascii); }

Dictionary placeValue(const LinePlace& place, const std::vector<SummaryRow>& rows) {
  Dictionary value;
  value.set(u"item", Number(static_cast<std::uint64_t>(place.item + 1)));
  if (place.item < rows.size()) value.set(u"itemTitle", rows[place.item].title);
  value.set(u"line", Number(place.line));
  return value;
}

std::string visibleLine(const Text& text) {
  return platform::visibleText(utf8ForDisplay(text), platform::ControlContext::kLine);
}

Text joinedDetails(const Finding& finding) {
  Text joined;
  for (const Text& detail : finding.details) {
    if (!joined.empty()) joined += u", ";
    joined += detail;
  }
  return joined;
}

}  // namespace

PropertyValue findingsValue(const std::vector<Finding>& found,
                            const std::vector<SummaryRow>& rows) {
  List list;
  for (const Finding& finding : found) {
    Dictionary value;
    value.set(u"rule", ruleIdText(finding));
    value.set(u"title", finding.title);
    value.set(u"severity", asciiText(std::string(findings::severityName(finding.severity))));
    value.set(u"count", Number(finding.count));
    value.set(u"first", placeValue(finding.first, rows));
    value.set(u"last", placeValue(finding.last, rows));
    if (!finding.details.empty()) {
      List details;
      for (const Text& detail : finding.details) details.emplace_back(detail);
      value.set(u"details", std::move(details));
    }
    if (!finding.hint.empty()) value.set(u"hint", finding.hint);
    list.emplace_back(std::move(value));
  }
  return list;
}

Text ruleIdText(const Finding& finding) {
  return platform::decodeUtf8Strict(finding.ruleId).value_or(Text(u"\uFFFD"));
}

namespace {

std::optional<std::uint64_t> savedNumber(const Dictionary& value, std::u16string_view key) {
  const PropertyValue* member = value.find(Text(key));
  const Number* number = member != nullptr ? member->number() : nullptr;
  return number != nullptr ? number->unsignedValue() : std::nullopt;
}

Text savedText(const Dictionary& value, std::u16string_view key) {
  const PropertyValue* member = value.find(Text(key));
  const Text* text = member != nullptr ? member->text() : nullptr;
  return text != nullptr ? *text : Text();
}

std::optional<LinePlace> savedPlace(const Dictionary& finding, std::u16string_view key) {
  const PropertyValue* member = finding.find(Text(key));
  const Dictionary* place = member != nullptr ? member->dictionary() : nullptr;
  if (place == nullptr) return std::nullopt;
  const std::optional<std::uint64_t> item = savedNumber(*place, u"item");
  const std::optional<std::uint64_t> line = savedNumber(*place, u"line");
  if (!item || *item == 0 || !line) return std::nullopt;
  return LinePlace{static_cast<std::size_t>(*item - 1), *line};
}

std::optional<Finding> savedFinding(const PropertyValue& element) {
  const Dictionary* value = element.dictionary();
  if (value == nullptr) return std::nullopt;
  Finding finding;
  finding.ruleId = utf8ForDisplay(savedText(*value, u"rule"));
  finding.title = savedText(*value, u"title");
  const std::optional<findings::Severity> severity =
      findings::severityNamed(utf8ForDisplay(savedText(*value, u"severity")));
  const std::optional<std::uint64_t> count = savedNumber(*value, u"count");
  const std::optional<LinePlace> first = savedPlace(*value, u"first");
  const std::optional<LinePlace> last = savedPlace(*value, u"last");
  if (finding.ruleId.empty() || !severity || !count || !first || !last) return std::nullopt;
  finding.severity = *severity;
  finding.count = *count;
  finding.first = *first;
  finding.last = *last;
  if (const PropertyValue* details = value->find(u"details")) {
    if (const List* list = details->list()) {
      for (const PropertyValue& detail : *list) {
        if (const Text* text = detail.text()) finding.details.push_back(*text);
      }
    }
  }
  finding.hint = savedText(*value, u"hint");
  return finding;
}

}  // namespace

std::vector<Finding> takeSavedFindings(Dictionary& savedReport) {
  const PropertyValue* value = savedReport.find(Text(kFindingsJsonKey));
  const List* list = value != nullptr ? value->list() : nullptr;
  if (list == nullptr) return {};
  std::vector<Finding> found;
  for (const PropertyValue& element : *list) {
    std::optional<Finding> finding = savedFinding(element);
    // A list this program did not write stays in the report, as any unknown member does.
    if (!finding) return {};
    found.push_back(std::move(*finding));
  }
  savedReport.erase(Text(kFindingsJsonKey));
  return found;
}

Text placeText(const LinePlace& place, const std::vector<SummaryRow>& rows) {
  Text text = place.item < rows.size() ? rows[place.item].title
                                       : asciiText("Item " + std::to_string(place.item + 1));
  text += asciiText(", line " + std::to_string(place.line));
  return text;
}

std::string findingsText(const std::vector<Finding>& found, const std::vector<SummaryRow>& rows) {
  std::string text = "Findings: " + std::to_string(found.size()) + "\n";
  for (const Finding& finding : found) {
    text += "[" + std::string(findings::severityName(finding.severity)) + "] " +
            visibleLine(finding.title) + ": " + std::to_string(finding.count) +
            (finding.count == 1 ? " line" : " lines") + " (" + visibleLine(ruleIdText(finding)) +
            ")\n";
    text += "  First:  " + visibleLine(placeText(finding.first, rows)) + "\n";
    if (finding.last != finding.first) {
      text += "  Last:   " + visibleLine(placeText(finding.last, rows)) + "\n";
    }
    if (!finding.details.empty()) text += "  Detail: " + visibleLine(joinedDetails(finding)) + "\n";
    if (!finding.hint.empty()) text += "  Hint:   " + visibleLine(finding.hint) + "\n";
  }
  return text + "\n";
}

std::string lineAnchor(std::size_t itemIndex, std::uint64_t line) {
  return "item-" + std::to_string(itemIndex + 1) + "-line-" + std::to_string(line);
}

std::vector<std::vector<std::uint64_t>> linkedLines(const std::vector<Finding>& found,
                                                    std::size_t itemCount) {
  std::vector<std::vector<std::uint64_t>> lines(itemCount);
  for (const Finding& finding : found) {
    for (const LinePlace& place : {finding.first, finding.last}) {
      if (place.item < itemCount) lines[place.item].push_back(place.line);
    }
  }
  for (std::vector<std::uint64_t>& item : lines) {
    std::sort(item.begin(), item.end());
    item.erase(std::unique(item.begin(), item.end()), item.end());
  }
  return lines;
}

}  // namespace qz
