// Sections of the text format, one per log item.
#include "host/report_text_renderer.h"

#include <array>
#include <utility>

#include "host/date_text.h"
#include "host/item_titles.h"
#include "host/report_json_writer.h"
#include "platform/qzsupport/utf8_output.h"

namespace qz {
namespace {

constexpr std::size_t kLabelWidth = 15;  // "Last modified: " and the values aligned after it

constexpr std::array<std::pair<std::u16string_view, std::string_view>, 6> kLabels = {{
    {u"source", "Source"},
    {u"path", "Path"},
    {u"description", "Description"},
    {u"size", "Size"},
    {u"byteSize", "Byte size"},
    {u"lastModified", "Last modified"},
}};

std::string labelOf(const Text& key) {
  for (const auto& [itemKey, label] : kLabels) {
    if (itemKey == key) return std::string(label);
  }
  return utf8ForDisplay(key);
}

std::string valueText(const PropertyValue& value) {
  if (const Text* text = value.text()) return utf8ForDisplay(*text);
  if (const Number* number = value.number()) return number->decimalText();
  if (const Date* date = value.date()) return readableDateText(*date).value_or("(invalid date)");
  return jsonText(value, JsonLayout::kCompact);
}

const Text* textAt(const Dictionary& item, std::u16string_view key) {
  const PropertyValue* value = item.find(Text(key));
  return value != nullptr ? value->text() : nullptr;
}

// True for values that the section shows elsewhere or that repeat another line.
bool isShownElsewhere(const Dictionary& item, const Text& key, const PropertyValue& value) {
  if (key == u"_name" || key == u"contents") return true;
  const auto repeats = [&](std::u16string_view other) {
    const PropertyValue* otherValue = item.find(Text(other));
    return otherValue != nullptr && *otherValue == value;
  };
  return (key == u"description" && repeats(u"_name")) || (key == u"path" && repeats(u"source"));
}

std::string titleOf(const Dictionary& item) {
  if (const Text* name = textAt(item, u"_name")) return utf8ForDisplay(itemTitle(*name));
  if (const Text* description = textAt(item, u"description")) {
    return utf8ForDisplay(itemTitle(*description));
  }
  return "Untitled item";
}

void appendLine(std::string& out, const std::string& label, const std::string& value) {
  std::string head = label + ":";
  if (head.size() < kLabelWidth)
    head.resize(kLabelWidth, ' ');
  else
    head += ' ';
  out += head + value + "\n";
}

void appendBody(std::string& out, const std::string& body) {
  out += body;
  if (body.empty() || body.back() != '\n') out += '\n';
}

void appendContents(std::string& out, const Dictionary& item) {
  const PropertyValue* contents = item.find(u"contents");
  if (contents == nullptr) {
    out += "(no contents)\n";
    return;
  }
  const std::string body = valueText(*contents);
  appendBody(out, body.empty() ? "(empty)" : body);
}

void appendItem(std::string& out, const Dictionary& item) {
  out += "=== " + titleOf(item) + " ===\n";
  for (std::size_t i = 0; i < item.size(); ++i) {
    const Text& key = item.keys()[i];
    const PropertyValue& value = item.valueAt(i);
    if (!isShownElsewhere(item, key, value)) appendLine(out, labelOf(key), valueText(value));
  }
  out += '\n';
  appendContents(out, item);
}

std::string countText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " item" : " items");
}

}  // namespace

std::string renderReportText(const Dictionary& report) {
  const PropertyValue* itemsValue = report.find(u"_items");
  const List* items = itemsValue != nullptr ? itemsValue->list() : nullptr;
  if (items == nullptr) return "Logs report: no item list\n";

  std::string out = "Logs report: " + countText(items->size()) + "\n";
  for (const PropertyValue& itemValue : *items) {
    out += '\n';
    if (const Dictionary* item = itemValue.dictionary()) {
      appendItem(out, *item);
    } else {
      out += "=== Item that is not a record ===\n\n";
      appendBody(out, valueText(itemValue));
    }
  }
  return out;
}

}  // namespace qz
