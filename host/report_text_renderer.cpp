// Sections of the text format, one per log item.
#include "host/report_text_renderer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/date_text.h"
#include "host/item_titles.h"
#include "host/report_json_writer.h"
#include "host/visible_controls.h"
#include "platform/qzsupport/utf8_output.h"

namespace qz {
namespace {

// Writes a report as plain text: a count line, then for each entry of "_items" a title line, one
// line per remaining field, a blank line and the contents. Text from the report is converted to
// UTF-8 and has its control characters made visible before it reaches the stream. Titles and
// fields use the line context, which keeps them on one line, while bodies use the body context,
// which keeps their line ends.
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
  // A key without an entry in the table is shown under its own name, so unknown fields still
  // appear.
  for (const auto& [itemKey, label] : kLabels) {
    if (itemKey == key) return std::string(label);
  }
  return utf8ForDisplay(key);
}

std::string valueText(const PropertyValue& value) {
  if (const Text* text = value.text()) return utf8ForDisplay(*text);
  if (const Number* number = value.number()) return number->decimalText();
  if (const Date* date = value.date()) return readableDateText(*date).value_or("(invalid date)");
  // Values that are not text, number or date, such as lists, become compact JSON so that they fit
  // on a field line.
  return jsonText(value, JsonLayout::kCompact);
}

const Text* textAt(const Dictionary& item, std::u16string_view key) {
  const PropertyValue* value = item.find(Text(key));
  // Null stands both for a missing key and for a value that is not text, so titleOf moves on to
  // its next choice in either case.
  return value != nullptr ? value->text() : nullptr;
}

// True for values that the section shows elsewhere or that repeat another line.
bool isShownElsewhere(const Dictionary& item, const Text& key, const PropertyValue& value) {
  if (key == u"_name" || key == u"contents") return true;
  const auto repeats = [&](std::u16string_view other) {
    const PropertyValue* otherValue = item.find(Text(other));
    return otherValue != nullptr && *otherValue == value;
  };
  // A repeat is judged by value, not by key alone: an item whose source and path are both
  // "/var/log/DiagnosticMessages" shows only the source line, while a differing path gets its own.
  return (key == u"description" && repeats(u"_name")) || (key == u"path" && repeats(u"source"));
}

std::string titleOf(const Dictionary& item) {
  if (const Text* name = textAt(item, u"_name")) return utf8ForDisplay(itemTitle(*name));
  if (const Text* description = textAt(item, u"description")) {
    return utf8ForDisplay(itemTitle(*description));
  }
  return "Untitled item";
}

void writeLine(OutputStream& out, const std::string& label, const std::string& value) {
  std::string head = visibleText(label, ControlContext::kLine) + ":";
  // "Size:" is padded with ten spaces to 15; a head already 15 bytes or longer gets a single
  // space, so label and value never touch.
  if (head.size() < kLabelWidth)
    head.resize(kLabelWidth, ' ');
  else
    head += ' ';
  out.write(head);
  out.write(visibleText(value, ControlContext::kLine));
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
    // With a high surrogate at index 8191 of a longer text, the slice ends at 8191 units and the
    // pair opens the next one. A CR parted from its LF would be escaped as \x0d, because
    // appendVisible must see both. Only a full slice is shortened, so the length cannot reach 0
    // and the loop always advances.
    if (length < text.size() && ((last >= 0xD800 && last <= 0xDBFF) || last == u'\r')) --length;
    // appendVisible adds to its target, so the reused buffer must be emptied for each slice.
    visible.clear();
    appendVisible(visible, utf8ForDisplay(text.substr(0, length)), ControlContext::kBody);
    out.write(visible);
    text.remove_prefix(length);
  }
}

// A body ends with a line feed, added when its own text lacks one; an empty one shows as
// `whenEmpty`.
void writeBody(OutputStream& out, const PropertyValue& value, std::string_view whenEmpty) {
  const Text* text = value.text();
  // Non-empty text is streamed in slices; empty text and values of other types are small enough in
  // form to share the path below.
  if (text != nullptr && !text->empty()) {
    writeDisplayText(out, *text);
    if (text->back() != u'\n') out.write("\n");
    return;
  }
  const std::string body =
      text != nullptr ? std::string() : visibleText(valueText(value), ControlContext::kBody);
  const std::string_view shown = body.empty() ? whenEmpty : std::string_view(body);
  out.write(shown);
  // `shown` is empty when both the body and `whenEmpty` are, and back() must not be called then;
  // the line feed alone is written.
  if (shown.empty() || shown.back() != '\n') out.write("\n");
}

void writeContents(OutputStream& out, const Dictionary& item) {
  const PropertyValue* contents = item.find(u"contents");
  // A missing key reads "(no contents)", whereas a key holding empty text reads "(empty)".
  if (contents == nullptr) {
    out.write("(no contents)\n");
    return;
  }
  writeBody(out, *contents, "(empty)");
}

void writeItem(OutputStream& out, const Dictionary& item) {
  out.write("=== " + visibleText(titleOf(item), ControlContext::kLine) + " ===\n");
  for (std::size_t i = 0; i < item.size(); ++i) {
    const Text& key = item.keys()[i];
    const PropertyValue& value = item.valueAt(i);
    // Fields keep the order in which the item's keys were first set.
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
  // A missing "_items" and one that is not a list end alike; an empty list goes on and gives "0
  // items".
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
      // Such an entry is included in the count above, so it gets a section too and the number of
      // sections matches.
      out.write("=== Item that is not a record ===\n\n");
      writeBody(out, itemValue, "");
    }
  }
}

std::string renderReportText(const Dictionary& report) {
  StringOutputStream out;
  // Collects the whole report in memory, for callers that want to write only after rendering has
  // succeeded.
  renderReportText(report, out);
  return out.text();
}

}  // namespace qz
