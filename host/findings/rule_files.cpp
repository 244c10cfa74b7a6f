// Each [[rule]] table checked key by key; the first thing wrong with a rule is its one
// problem, so a broken rule costs one line on standard error and nothing else.
#include "host/findings/rule_files.h"

#include <algorithm>
#include <optional>

#include "base/config/drop_in_directory.h"

namespace findings {
namespace {

// Turns parsed TOML into a rule list and a list of problems, both gathered in one LoadedRules that
// is passed down by reference. addRulesOf walks a file's top level and hands each array element to
// addRule, which fills a fresh Rule through a RuleReader, checks it as a whole and lets place
// merge it by id. Merging depends on order: loadRules feeds the shipped file before the site's
// files, so that later rules override earlier ones. selectRules then narrows the finished list and
// needs all files loaded first, since it reports ids that match nothing.
constexpr std::size_t kMaxIdLength = 64;

// Holds the state for reading one rule, so addRule makes a new one each time; a reused reader
// would carry an earlier rule's problem over. The path is held by reference and must outlive the
// reader.
struct RuleReader {
  const std::string& path;
  std::optional<config::ConfigProblem> problem;

  // Later calls are ignored once a problem is set, so callers can carry on after a failure without
  // checking. toml++ iterates a table in key order, so with both `title` and `detail` of the wrong
  // type, the problem kept is the one for `detail`, wherever they stand in the file.
  void fail(const toml::node& node, std::string what) {
    if (!problem) problem = config::problemAt(path, node, std::move(what));
  }

  std::optional<std::string> text(const toml::node& node, std::string_view key) {
    if (const toml::value<std::string>* value = node.as_string()) return value->get();
    fail(node, std::string(key) + " must be a text");
    return std::nullopt;
  }

  // A text or a list of texts.
  std::vector<std::string> texts(const toml::node& node, std::string_view key) {
    // An empty list comes back empty with no problem; for patterns, addRule rejects that later.
    std::vector<std::string> out;
    if (node.is_string()) {
      out.push_back(node.as_string()->get());
    } else if (const toml::array* array = node.as_array()) {
      for (const toml::node& element : *array) {
        if (std::optional<std::string> value = text(element, key)) out.push_back(*value);
      }
    } else {
      fail(node, std::string(key) + " must be a text or a list of texts");
    }
    return out;
  }

  std::optional<std::int64_t> integer(const toml::node& node, std::string_view key,
                                      std::int64_t least, std::int64_t most) {
    // as_integer gives null for other types, so 5.0 or "5" is refused rather than converted. Both
    // bounds are inclusive.
    const toml::value<std::int64_t>* value = node.as_integer();
    if (value == nullptr || value->get() < least || value->get() > most) {
      fail(node, std::string(key) + " must be a whole number from " + std::to_string(least) +
                     " to " + std::to_string(most));
      return std::nullopt;
    }
    return value->get();
  }

  void readThreshold(const toml::node& node, Rule& rule) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
      fail(node, "threshold must be a table: { count = N, seconds = S }");
      return;
    }
    Threshold threshold;
    bool hasCount = false;
    for (const auto& [key, value] : *table) {
      if (key == "count") {
        if (auto n = integer(value, "threshold count", 1, 1000000)) {
          threshold.count = static_cast<std::uint32_t>(*n);
          hasCount = true;
        }
      } else if (key == "seconds") {
        // The upper bound, 366 * 86400 = 31622400, fits in 32 bits, so the narrowing cast loses
        // nothing. Zero is allowed here, unlike for count.
        if (auto n = integer(value, "threshold seconds", 0, 366 * 86400)) {
          threshold.seconds = static_cast<std::uint32_t>(*n);
        }
      } else {
        fail(value, "unknown threshold key '" + std::string(key.str()) + "'");
      }
    }
    // A count that was present but bad also leaves hasCount false; the more exact problem recorded
    // above then stands, as fail keeps the first.
    if (!hasCount) fail(node, "threshold needs a count");
    rule.threshold = threshold;
  }

  void readKey(std::string_view key, const toml::node& value, Rule& rule, bool& enabled) {
    if (key == "id") {
      if (auto id = text(value, key)) rule.id = *id;
    } else if (key == "title") {
      if (auto title = text(value, key)) rule.title = *title;
    } else if (key == "severity") {
      if (auto name = text(value, key)) {
        if (std::optional<Severity> severity = severityNamed(*name)) {
          rule.severity = *severity;
        } else {
          fail(value, "severity must be critical, error, warning or notice");
        }
      }
    } else if (key == "patterns" || key == "pattern") {
      // Both spellings assign the whole list, so a rule that has both keeps the list read last,
      // not the two joined.
      rule.patterns = texts(value, key);
    } else if (key == "detail") {
      if (auto detail = text(value, key)) rule.detail = *detail;
    } else if (key == "detail_format") {
      if (auto format = text(value, key)) rule.detailFormat = *format;
    } else if (key == "items") {
      rule.items = texts(value, key);
    } else if (key == "hint") {
      if (auto hint = text(value, key)) rule.hint = *hint;
    } else if (key == "threshold") {
      readThreshold(value, rule);
    } else if (key == "enabled") {
      if (const toml::value<bool>* flag = value.as_boolean()) {
        enabled = flag->get();
      } else {
        fail(value, "enabled must be true or false");
      }
    } else {
      fail(value, "unknown rule key '" + std::string(key) + "'");
    }
  }
};

// Explicit ASCII ranges keep the answer independent of the locale, which isalnum would not.
bool isIdCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

bool isGoodId(const std::string& id) {
  return !id.empty() && id.size() <= kMaxIdLength &&
         std::all_of(id.begin(), id.end(), isIdCharacter);
}

// Keeps ids unique in the list. A replacement takes the old rule's position: b laid over a, b, c
// leaves the order a, b, c. Disabling erases only a rule already present and is not remembered, so
// a later file can add the same id again, at the end.
void place(Rule rule, bool enabled, LoadedRules& into) {
  auto same = std::find_if(into.rules.begin(), into.rules.end(),
                           [&](const Rule& known) { return known.id == rule.id; });
  if (!enabled) {
    if (same != into.rules.end()) into.rules.erase(same);
    return;
  }
  if (same != into.rules.end()) {
    *same = std::move(rule);
  } else {
    into.rules.push_back(std::move(rule));
  }
}

void addRule(const std::string& path, const toml::node& node, LoadedRules& into) {
  RuleReader reader{path, std::nullopt};
  const toml::table* table = node.as_table();
  if (table == nullptr) {
    into.problems.push_back(config::problemAt(path, node, "a rule must be a table ([[rule]])"));
    return;
  }
  Rule rule;
  rule.file = path;
  // Kept so that problems found after loading, such as a pattern that does not compile, can still
  // point to the rule's place in its file.
  rule.line = static_cast<std::size_t>(node.source().begin.line);
  bool enabled = true;
  for (const auto& [key, value] : *table) reader.readKey(key.str(), value, rule, enabled);
  if (!reader.problem) {
    // The id is checked even for a disabled rule, because place finds the rule to remove by it.
    // The other checks are skipped then, so `id` and `enabled = false` are enough to take a rule
    // away.
    if (!isGoodId(rule.id)) {
      reader.fail(node, rule.id.empty() ? "a rule needs an id"
                                        : "a rule's id is letters, digits, '-', '_' and '.' "
                                          "(at most 64)");
    } else if (enabled && rule.title.empty()) {
      // Presence in the table is what counts here: a severity with an unknown name has already set
      // a problem and never reaches this check.
      reader.fail(node, "rule " + rule.id + " needs a title");
    } else if (enabled && !table->contains("severity")) {
      reader.fail(node, "rule " + rule.id + " needs a severity");
    } else if (enabled && rule.patterns.empty()) {
      reader.fail(node, "rule " + rule.id + " needs at least one pattern");
    } else if (enabled && std::any_of(rule.patterns.begin(), rule.patterns.end(),
                                      [](const std::string& p) { return p.empty(); })) {
      reader.fail(node, "rule " + rule.id + " has an empty pattern");
    }
  }
  if (reader.problem) {
    into.problems.push_back(*reader.problem);
    return;
  }
  // Reached only without a problem, so a faulty override, or a faulty attempt to disable, leaves
  // the earlier rule of that id in force.
  place(std::move(rule), enabled, into);
}

}  // namespace

void addRulesOf(const config::TomlFile& file, LoadedRules& into) {
  if (!file.table) {
    if (file.problem) into.problems.push_back(*file.problem);
    return;
  }
  for (const auto& [key, value] : *file.table) {
    if (key != "rule") {
      into.problems.push_back(config::problemAt(
          file.path, value, "unknown key '" + std::string(key.str()) + "' (rules are [[rule]])"));
      continue;
    }
    if (const toml::array* rules = value.as_array()) {
      // Elements need not be tables at this point: `rule = [1, 2]` also gets here, and addRule
      // reports each element. A single `[rule]` table is no array and takes the branch below.
      for (const toml::node& rule : *rules) addRule(file.path, rule, into);
    } else {
      into.problems.push_back(config::problemAt(file.path, value, "rule must be [[rule]] tables"));
    }
  }
}

LoadedRules rulesOfText(std::string_view toml, const std::string& path) {
  LoadedRules rules;
  addRulesOf(config::parseToml(toml, path), rules);
  return rules;
}

LoadedRules loadRules(const platform::FileSystem& files, const std::string& shippedPath,
                      const std::string& siteDirectory) {
  LoadedRules rules;
  // Must come before the site's files: place lets the later rule win, so the reverse order would
  // let shipped rules undo the site's changes.
  if (!shippedPath.empty()) addRulesOf(config::readTomlFile(files, shippedPath), rules);
  const config::DropIns dropIns = config::readDropInDirectory(files, siteDirectory);
  for (const config::ConfigProblem& problem : dropIns.problems) rules.problems.push_back(problem);
  for (const config::TomlFile& file : dropIns.files) addRulesOf(file, rules);
  return rules;
}

std::vector<std::string> selectRules(std::vector<Rule>& rules, const std::vector<std::string>& only,
                                     const std::vector<std::string>& skip) {
  std::vector<std::string> unknown;
  // Unknown ids are gathered before anything is erased. With only = {a} and skip = {b}, erasing
  // first would make an existing b look unknown. An id named several times is returned once.
  for (const std::vector<std::string>* ids : {&only, &skip}) {
    for (const std::string& id : *ids) {
      const bool known =
          std::any_of(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.id == id; });
      if (!known && std::find(unknown.begin(), unknown.end(), id) == unknown.end()) {
        unknown.push_back(id);
      }
    }
  }
  const auto named = [](const std::vector<std::string>& ids, const Rule& rule) {
    return std::find(ids.begin(), ids.end(), rule.id) != ids.end();
  };
  std::erase_if(rules, [&](const Rule& rule) {
    // skip wins over only: only = {a, b} with skip = {b} keeps just a. If only names nothing but
    // unknown ids, no rule is left, and the returned ids are the caller's sign of why.
    return (!only.empty() && !named(only, rule)) || named(skip, rule);
  });
  return unknown;
}

}  // namespace findings
