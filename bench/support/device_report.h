// A large report for the page benchmarks: one device registry item of a given size (the
// command item has no limit), beside two small items, with invented device lines.
#pragma once

#include <cstdint>
#include <string>

#include "host/render/item_coverage.h"
#include "platform/qzsupport/property_value.h"

namespace qzbench {

// Device lines of varied length, `size` code units or a line more; every 1000th line names
// the rare word the page benchmark filters for.
inline std::u16string deviceLines(std::size_t size) {
  std::u16string text;
  text.reserve(size + 256);
  for (std::size_t i = 0; text.size() < size; ++i) {
    std::string line = "  /sys/devices/platform/bus" + std::to_string(i % 7) + "/port" +
                       std::to_string(i) +
                       "  driver=gpio-demo  state=" + (i % 3 == 0 ? "active" : "idle");
    if (i % 2 == 0) line += "  serial=" + std::to_string(i * 2654435761U % 1000000007U);
    if (i % 5 == 0)
      line += "  note=\"a longer line that the page wraps when the window is narrow\"";
    if (i % 1000 == 999) line += "  flag=rareword";
    text.append(line.begin(), line.end());
    text += u'\n';
  }
  return text;
}

inline qz::Dictionary smallItem(const char16_t* name, const char16_t* source) {
  qz::Dictionary item;
  item.set(u"_name", name);
  item.set(u"source", source);
  item.set(u"size", u"60 bytes");
  item.set(u"byteSize", qz::Number(std::uint64_t{60}));
  item.set(u"contents", u"Dec 22 15:46:37 host daemon[412]: connection accepted\n");
  return item;
}

// The report, its device registry item holding `contents`.
inline qz::Dictionary deviceReport(const std::u16string& contents) {
  qz::Dictionary registry;
  registry.set(u"_name", u"ioreg_output_description");
  registry.set(u"source", u"/usr/sbin/ioreg -lxw0");
  registry.set(u"size", u"large");
  registry.set(u"byteSize", qz::Number(std::uint64_t{contents.size()}));
  registry.set(u"contents", contents);
  qz::Dictionary report;
  report.set(u"_items",
             qz::List{smallItem(u"vek_messages_description", u"/var/log/vek"),
                      smallItem(u"mail_log_description", u"/var/log/mail.log"), registry});
  return report;
}

// The levels of the device item's lines in runs, as the module gives them: one line in 20 an
// error, one in 7 a warning, the others information.
inline qz::ItemCoverage deviceLevels(const std::u16string& contents) {
  qz::ItemCoverage levels;
  levels.key = u"ioreg_output_description";
  std::size_t lines = 1;
  for (char16_t unit : contents) lines += unit == u'\n' ? 1 : 0;
  for (std::size_t line = 0; line < lines; ++line) {
    const int level = line % 20 == 0 ? 3 : line % 7 == 0 ? 4 : 6;
    if (!levels.levelRuns.empty() && levels.levelRuns.back().first == level) {
      ++levels.levelRuns.back().second;
    } else {
      levels.levelRuns.emplace_back(level, 1);
    }
  }
  return levels;
}

}  // namespace qzbench
