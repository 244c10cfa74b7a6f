// The label table and the value texts shared by the readable formats.
#include "host/render/item_fields.h"

#include <array>
#include <utility>

#include "base/text/utf8.h"
#include "host/render/date_text.h"
#include "host/render/item_titles.h"
#include "host/render/report_json_writer.h"

namespace qz {
namespace {

// Gives the text and HTML formats one shared way to name an item, label its keys, drop repeated
// values and write a value as text. These labels cover the known keys of an item's values;
// itemKeyLabel hands back any other key unchanged, so a new key still shows without a row here.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 6> kLabels = {{
    {u"source", u"Source"},
    {u"path", u"Path"},
    {u"description", u"Description"},
    {u"size", u"Size"},
    {u"byteSize", u"Byte size"},
    {u"lastModified", u"Last modified"},
}};

}  // namespace

const Text* itemTextAt(const Dictionary& item, std::u16string_view key) {
  const PropertyValue* value = item.find(Text(key));
  return value != nullptr ? value->text() : nullptr;
}

Text itemTitleOf(const Dictionary& item) {
  // A "_name" that is missing or not a text falls through to the description; an empty text still
  // counts as a name.
  if (const Text* name = itemTextAt(item, u"_name")) return itemTitle(*name);
  if (const Text* description = itemTextAt(item, u"description")) return itemTitle(*description);
  return u"Untitled item";
}

Text itemKeyLabel(const Text& key) {
  for (const auto& [itemKey, label] : kLabels) {
    if (itemKey == key) return Text(label);
  }
  return key;
}

bool isShownElsewhere(const Dictionary& item, const Text& key, const PropertyValue& value) {
  if (key == u"_name" || key == u"contents") return true;
  const auto repeats = [&](std::u16string_view other) {
    // A missing counterpart never hides a value: without "_name" the description stays in the
    // list.
    const PropertyValue* otherValue = item.find(Text(other));
    return otherValue != nullptr && *otherValue == value;
  };
  // The test runs one way only, so of two equal values "source" stays visible while "path" is
  // dropped.
  return (key == u"description" && repeats(u"_name")) || (key == u"path" && repeats(u"source"));
}

Text itemValueText(const PropertyValue& value) {
  if (const Text* text = value.text()) return *text;
  if (const Number* number = value.number()) return platform::textFromAscii(number->decimalText());
  if (const Date* date = value.date()) {
    return platform::textFromAscii(readableDateText(*date).value_or("(invalid date)"));
  }
  // Compact JSON is well-formed UTF-8 (a lone surrogate is escaped), so it decodes whole.
  return platform::decodeUtf8Strict(jsonText(value, JsonLayout::kCompact)).value_or(Text());
}

}  // namespace qz
