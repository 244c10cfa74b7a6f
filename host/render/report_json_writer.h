// The report as JSON text, written to a stream as the value is walked.
//
// - Texts are UTF-16; they are written as UTF-8, a surrogate pair as the one character it
//   stands for, a lone surrogate code unit as a "\udc00" escape so that nothing is lost.
//   Quotes, backslashes and control characters are escaped.
// - Numbers are JSON numbers: integers in full, floating-point values in the shortest form
//   that reads back as the same value of their own precision (0.2f is written 0.2). A value
//   that is not finite has no JSON number and is written null.
// - Dates are UTC texts in whole seconds, "2026-12-22T15:46:37Z"; a date beyond the
//   calendar's range is written null.
// - Lists are arrays; dictionaries are objects with their keys in stored order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "host/output/output_stream.h"
#include "platform/qzsupport/property_value.h"

namespace qz {

enum class JsonLayout {
  kIndented,  // two spaces per level, one member or element per line
  kCompact,   // no whitespace at all
};

void writeJson(const PropertyValue& value, OutputStream& out,
               JsonLayout layout = JsonLayout::kIndented);
void writeJson(const Dictionary& dictionary, OutputStream& out,
               JsonLayout layout = JsonLayout::kIndented);

// `dictionary` as one object with a member of the writer's own before its members: the report
// with the host's header in front, the report's own keys unchanged after it.
void writeJsonWithLeadingMember(const Text& key, const PropertyValue& value,
                                const Dictionary& dictionary, OutputStream& out,
                                JsonLayout layout = JsonLayout::kIndented);

// One object of the given members, in their order, each value written where it stands (no
// copy): a line of the ndjson format puts the header's facts beside an item this way.
struct JsonMember {
  std::u16string_view key;
  const PropertyValue& value;
};
void writeJsonObject(std::initializer_list<JsonMember> members, OutputStream& out,
                     JsonLayout layout = JsonLayout::kIndented);

// `dictionary` as one object with several members of the writer's own before its members, in
// the order given: the report with the header and the findings in front.
void writeJsonWithLeadingMembers(std::initializer_list<JsonMember> leading,
                                 const Dictionary& dictionary, OutputStream& out,
                                 JsonLayout layout = JsonLayout::kIndented);

// The same JSON as one string, for short values and for tests.
std::string jsonText(const PropertyValue& value, JsonLayout layout = JsonLayout::kIndented);
std::string jsonText(const Dictionary& dictionary, JsonLayout layout = JsonLayout::kIndented);

}  // namespace qz
