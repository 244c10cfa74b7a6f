// The LogItem building rule: values in the kind's order, stopping at the first missing one.
#include "logitem/log_item.h"

#include <array>

#include "platform/qzsupport/volume_size_string.h"

namespace logs {
namespace {

constexpr std::array<std::u16string_view, 8> kFileOrder = {
    u"_name", u"source",   u"description",  u"path",
    u"size",  u"byteSize", u"lastModified", u"contents"};
constexpr std::array<std::u16string_view, 7> kCommandOrder = {
    u"_name", u"source", u"description", u"size", u"byteSize", u"lastModified", u"contents"};
// System log and diagnostic items put "contents" before "lastModified", so a missing date
// costs only the date.
constexpr std::array<std::u16string_view, 8> kStoreOrder = {
    u"_name", u"source",   u"description", u"path",
    u"size",  u"byteSize", u"contents",    u"lastModified"};

// Moves the value out of `v`; each key is asked for once.
std::optional<qz::PropertyValue> takeValueFor(std::u16string_view key, LogItemValues& v) {
  auto wrap = [](auto& optionalValue) -> std::optional<qz::PropertyValue> {
    if (!optionalValue) return std::nullopt;
    return qz::PropertyValue(std::move(*optionalValue));
  };
  if (key == u"_name" || key == u"description") {
    if (!v.name) return std::nullopt;
    return qz::PropertyValue(*v.name);  // asked for twice, so copied
  }
  if (key == u"source") return wrap(v.source);
  if (key == u"path") return wrap(v.path);
  if (key == u"size") return wrap(v.size);
  if (key == u"byteSize") return wrap(v.byteSize);
  if (key == u"lastModified") return wrap(v.lastModified);
  return wrap(v.contents);
}

}  // namespace

std::span<const std::u16string_view> keyOrder(LogItemKind kind) {
  switch (kind) {
    case LogItemKind::kFile:
      return kFileOrder;
    case LogItemKind::kCommand:
      return kCommandOrder;
    case LogItemKind::kSystemLog:
    case LogItemKind::kDiagnostic:
      return kStoreOrder;
  }
  return {};
}

LogItem buildLogItem(LogItemKind kind, LogItemValues values) {
  LogItem item;
  for (std::u16string_view key : keyOrder(kind)) {
    std::optional<qz::PropertyValue> value = takeValueFor(key, values);
    if (!value) break;
    item.set(Text(key), std::move(*value));
  }
  return item;
}

LogItem buildStoreLogItem(LogItemKind kind, std::u16string_view name, std::u16string_view storePath,
                          const qz::Number& length, Text contents,
                          std::optional<qz::Date> lastModified) {
  LogItemValues values;
  values.name = Text(name);
  values.source = Text(storePath);
  values.path = Text(storePath);
  values.size = qz::volumeSizeString(length);
  values.byteSize = length;
  values.contents = std::move(contents);
  values.lastModified = lastModified;
  return buildLogItem(kind, std::move(values));
}

}  // namespace logs
