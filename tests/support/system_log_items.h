// The items the store collectors should give, built key by key as a reader of the report
// sees them: a system log item of the store at /var/log/vek, and the diagnostic messages'
// item, for the tests of the collectors over either store and of the stores' faults.
#pragma once

#include <cstdint>
#include <optional>

#include "logitem/log_item.h"
#include "platform/qzsupport/volume_size_string.h"

namespace qztest {

// The item named `name` holding `contents`; with `date`, the date of its newest message.
inline logs::LogItem expectedSystemLogItem(const logs::Text& name, const logs::Text& contents,
                                           std::optional<qz::Date> date) {
  const qz::Number length(static_cast<std::uint64_t>(contents.size()));
  logs::LogItem item;
  item.set(u"_name", name);
  item.set(u"source", u"/var/log/vek");
  item.set(u"description", name);
  item.set(u"path", u"/var/log/vek");
  item.set(u"size", *qz::volumeSizeString(length));
  item.set(u"byteSize", length);
  item.set(u"contents", contents);
  if (date) item.set(u"lastModified", *date);
  return item;
}

// The diagnostic messages' item holding `contents`; with `date`, the date of its newest
// message. Its byte size is a 32-bit number, as the diagnostic kind gives it.
inline logs::LogItem expectedDiagnosticItem(const logs::Text& contents,
                                            std::optional<qz::Date> date) {
  const qz::Number length(static_cast<std::int32_t>(contents.size()));
  logs::LogItem item;
  item.set(u"_name", u"diagnostic_messages_description");
  item.set(u"source", u"/var/log/DiagnosticMessages");
  item.set(u"description", u"diagnostic_messages_description");
  item.set(u"path", u"/var/log/DiagnosticMessages");
  item.set(u"size", *qz::volumeSizeString(length));
  item.set(u"byteSize", length);
  item.set(u"contents", contents);
  if (date) item.set(u"lastModified", *date);
  return item;
}

}  // namespace qztest
