// Summary rows read from each item's own keys.
#include "host/render/report_summary.h"

#include "base/text/surrogates.h"
#include "host/render/item_fields.h"

namespace qz {
namespace {

SummaryRow rowOf(const Dictionary& item) {
  SummaryRow row;
  row.title = itemTitleOf(item);
  if (const Text* source = itemTextAt(item, u"source")) row.source = *source;
  if (const Text* size = itemTextAt(item, u"size")) row.size = *size;
  if (const PropertyValue* date = item.find(u"lastModified"); date != nullptr && date->date()) {
    row.lastModified = *date->date();
  }
  row.cut = itemWasCut(item);
  return row;
}

// The bytes of the text in UTF-8, a lone surrogate as the three of its replacement.
std::uint64_t utf8Length(std::u16string_view text) {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

std::ptrdiff_t keyIndex(const Dictionary& item, std::u16string_view key) {
  const std::vector<Text>& keys = item.keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

}  // namespace

bool itemWasCut(const Dictionary& item) {
  const Text* contents = itemTextAt(item, u"contents");
  if (contents == nullptr) return false;
  const std::ptrdiff_t date = keyIndex(item, u"lastModified");
  const PropertyValue* size = item.find(u"byteSize");
  const std::u16string_view start = std::u16string_view(*contents).substr(0, kCutEvidenceUnits);
  const bool hasPath = item.find(u"path") != nullptr;
  const bool dateBeforeContents = date >= 0 && date < keyIndex(item, u"contents");
  // The UTF-8 length, a walk of the whole text, only where the rule reads it.
  const bool lengthRead = start.starts_with(kTruncationMarker) && hasPath && dateBeforeContents;
  return itemWasCut(CutEvidence{
      .contentsStart = start,
      .contentsUtf8Bytes = lengthRead ? utf8Length(*contents) : 0,
      .hasPath = hasPath,
      .dateBeforeContents = dateBeforeContents,
      .byteSize =
          size != nullptr && size->number() ? size->number()->unsignedValue() : std::nullopt,
  });
}

bool itemWasCut(const CutEvidence& evidence) {
  if (!evidence.contentsStart.starts_with(kTruncationMarker)) return false;
  // A command item has no path: its limit keeps the output's end without a marker.
  if (!evidence.hasPath) return false;
  // The file tail collector gives the file's date before the text, the store collectors
  // after it (or none).
  if (evidence.dateBeforeContents) {
    // A whole file's text, read as UTF-8, is as long as the file; a tail is shorter.
    return evidence.byteSize && *evidence.byteSize > evidence.contentsUtf8Bytes;
  }
  const std::u16string_view rest = evidence.contentsStart.substr(kTruncationMarker.size());
  return rest.empty() || rest.front() == u'\n';
}

const List* reportItems(const Dictionary& report) {
  const PropertyValue* items = report.find(u"_items");
  return items != nullptr ? items->list() : nullptr;
}

std::vector<SummaryRow> reportSummary(const Dictionary& report) {
  std::vector<SummaryRow> rows;
  const List* items = reportItems(report);
  if (items == nullptr) return rows;
  rows.reserve(items->size());
  for (const PropertyValue& element : *items) {
    if (const Dictionary* item = element.dictionary()) {
      rows.push_back(rowOf(*item));
    } else {
      rows.emplace_back().title = u"Item that is not a record";
    }
  }
  return rows;
}

}  // namespace qz
