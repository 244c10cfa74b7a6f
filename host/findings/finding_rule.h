// A findings rule as data: what a known failure looks like in a log line, how bad it is and
// what to check. Rules come from the shipped rules file and the site's drop-ins
// (rule_files.h); the engine (rule_engine.h) matches them all in one pass per text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace findings {

// Most serious first: findings are ranked in this order.
enum class Severity { kCritical, kError, kWarning, kNotice };

std::string_view severityName(Severity severity);  // "critical", "error", ...
std::optional<Severity> severityNamed(std::string_view name);

// A rule that counts only bursts: `count` matching lines within `seconds` of each other.
struct Threshold {
  std::uint32_t count = 1;
  std::uint32_t seconds = 0;

  friend bool operator==(const Threshold&, const Threshold&) = default;
};

struct Rule {
  std::string id;  // letters, digits, '-' and '_': "oom-kill"
  std::string title;
  Severity severity = Severity::kWarning;
  // Regular expressions (no back-references or look-around: the engine is an automaton),
  // matched within one line; a line that any of them matches counts once.
  std::vector<std::string> patterns;
  // What a matching line contributes as the finding's detail: `detail` is an expression
  // with capturing groups, run only on matching lines; `detailFormat` builds the text from
  // them ("\2 (pid \1)"; "\1" when empty). No detail when `detail` is empty.
  std::string detail;
  std::string detailFormat;
  // The items the rule applies to, by name key or title; every item when empty.
  std::vector<std::string> items;
  std::string hint;  // one line: what to check
  std::optional<Threshold> threshold;
  // Where the rule was read, for its problems: the file and the line of its table.
  std::string file;
  std::size_t line = 0;

  friend bool operator==(const Rule&, const Rule&) = default;
};

}  // namespace findings
