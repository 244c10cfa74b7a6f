// LogItem: the record of one log source in the report, a dictionary of at most eight keys.
// Each kind of item supplies its values in a fixed key order, and building stops at the
// first value that is missing: that key and every later one are absent.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/qzsupport/property_value.h"

namespace logs {

using platform::Text;
using LogItem = qz::Dictionary;

enum class LogItemKind { kFile, kCommand, kSystemLog, kDiagnostic };

// The values an item can carry; "description" always repeats "_name".
struct LogItemValues {
  std::optional<Text> name;
  std::optional<Text> source;
  std::optional<Text> path;
  std::optional<Text> size;
  std::optional<qz::Number> byteSize;
  std::optional<qz::Date> lastModified;
  std::optional<Text> contents;
};

// The keys of a kind, in the order its collector supplies them.
std::span<const std::u16string_view> keyOrder(LogItemKind kind);

// Takes the values by value so that a caller can move a large text in rather than copy it.
LogItem buildLogItem(LogItemKind kind, LogItemValues values);

// An item of a log store (system log or diagnostic kind): the store's fixed path as source and
// path, the length of the contents, a number of the width the kind gives it, as byte size and
// size, and the date of the newest message taken when there is one.
LogItem buildStoreLogItem(LogItemKind kind, std::u16string_view name, std::u16string_view storePath,
                          const qz::Number& length, Text contents,
                          std::optional<qz::Date> lastModified);

}  // namespace logs
