// The lines of one item's contents in a text report, for tests that look at them line by line.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace qztest {

// The lines of the contents of the first item titled `title` (as in "=== Kernel Log ==="), from
// after its fields to the next item's section; none when the report has no such item.
inline std::vector<std::string> itemContentLines(const std::string& report,
                                                 const std::string& title) {
  const std::size_t start = report.find("=== " + title + " ===\n");
  if (start == std::string::npos) return {};
  const std::size_t body = report.find("\n\n", start);
  if (body == std::string::npos) return {};
  const std::size_t end = std::min(report.find("\n\n===", body + 2), report.size());
  std::vector<std::string> lines;
  for (std::size_t at = body + 2; at < end;) {
    const std::size_t feed = std::min(report.find('\n', at), end);
    lines.push_back(report.substr(at, feed - at));
    at = feed + 1;
  }
  return lines;
}

}  // namespace qztest
