// The key rules between journal fields and message keys, kept as one table that reading,
// matching and writing all go by.
#include "platform/vek/journal_mapping.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <map>

#include "platform/vek/kernel_messages.h"
#include "platform/vek/vek_objects.h"

namespace vek::journal {
namespace {

enum class Source { kField, kRealtimeSeconds, kRealtimeNanoseconds };

struct KeyRule {
  std::string_view key;
  std::string_view primary;   // the field the key reads
  std::string_view fallback;  // the field it reads when the entry lacks the primary one
  Source source = Source::kField;
};

// In the order the keys stand in a message.
constexpr KeyRule kKeyRules[] = {
    {"Message", "MESSAGE", ""},
    {"Sender", "SYSLOG_IDENTIFIER", "_COMM"},
    {"PID", "_PID", "SYSLOG_PID"},
    {"Time", "", "", Source::kRealtimeSeconds},
    {"TimeNanoSec", "", "", Source::kRealtimeNanoseconds},
    {"Host", "_HOSTNAME", ""},
    {"Level", "PRIORITY", ""},
    {"UID", "_UID", ""},
    {"GID", "_GID", ""},
    {"Facility", "SYSLOG_FACILITY", ""},
};
constexpr std::size_t kRuleCount = std::size(kKeyRules);
static_assert(kRuleCount < 64, "slots hold a rule index and a fallback mark");

// A field's slot: the rule whose key it gives, or kOwnName. A fallback field is marked until
// it is known whether the entry has the primary field.
constexpr std::uint8_t kOwnName = 0xFF;
constexpr std::uint8_t kFallbackMark = 0x80;

// Keys written under another field name; the rest of the rules' keys the journal sets.
constexpr std::pair<std::string_view, std::string_view> kWrittenAs[] = {
    {"Message", "MESSAGE"}, {"Sender", "SYSLOG_IDENTIFIER"}, {"PID", "SYSLOG_PID"},
    {"Level", "PRIORITY"},  {"Facility", "SYSLOG_FACILITY"},
};

// More conjunctions than this and the journal is not narrowed at all: the check alone
// decides, which is slower but still exact.
constexpr std::size_t kMaxConjunctions = 64;

std::string_view decimal(std::uint64_t value, char (&buffer)[24]) {
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

const KeyRule* ruleOfKey(std::string_view key) {
  for (const KeyRule& rule : kKeyRules) {
    if (rule.key == key) return &rule;
  }
  return nullptr;
}

// A field that always gives a key, and so never stands under its own name.
bool isTakenField(std::string_view name) {
  for (const KeyRule& rule : kKeyRules) {
    if (!rule.primary.empty() && rule.primary == name) return true;
  }
  return false;
}

// What a term on `key` asks of an entry: that one of these fields holds the value. An empty
// list asks nothing the journal can test; nothing at all means that no message holds the key.
std::optional<std::vector<std::string_view>> fieldsOfKey(std::string_view key) {
  if (const KeyRule* rule = ruleOfKey(key)) {
    if (rule->source != Source::kField) return std::vector<std::string_view>{};
    std::vector<std::string_view> fields{rule->primary};
    if (!rule->fallback.empty()) fields.push_back(rule->fallback);
    return fields;
  }
  if (isTakenField(key) || !isFieldName(key)) return std::nullopt;
  return std::vector<std::string_view>{key};
}

struct QueryConjunctions {
  bool possible = true;
  bool narrows = false;  // false: the journal cannot narrow this query
  std::vector<std::vector<std::string>> conjunctions;
};

// The journal's priorities, as its daemon writes PRIORITY.
constexpr std::int64_t kLowestPriority = 0;
constexpr std::int64_t kHighestPriority = 7;

// Adds to `choices` what the query's bounds ask that the journal can test: bounds on Level
// become the PRIORITY values within them (the journal's own index, as its readers narrow by
// priority); bounds on any other key only the check decides. False when a bound is on a key
// that no message can hold.
bool appendBoundChoices(const Query& query, std::vector<std::vector<std::string>>& choices) {
  std::int64_t lowest = kLowestPriority;
  std::int64_t highest = kHighestPriority;
  bool onLevel = false;
  for (const Query::Bound& bound : query.bounds()) {
    if (!fieldsOfKey(bound.key)) return false;
    if (bound.key != "Level") continue;
    onLevel = true;
    if (bound.atLeast) {
      lowest = std::max(lowest, bound.limit);
    } else {
      highest = std::min(highest, bound.limit);
    }
  }
  if (!onLevel || lowest > highest || (lowest == kLowestPriority && highest == kHighestPriority)) {
    return true;
  }
  std::vector<std::string>& alternatives = choices.emplace_back();
  for (std::int64_t level = lowest; level <= highest; ++level) {
    alternatives.push_back("PRIORITY=" + std::to_string(level));
  }
  return true;
}

// Whether every "NAME=value" of `alternatives` names the same field.
bool oneField(const std::vector<std::string>& alternatives) {
  const auto nameOf = [](const std::string& match) {
    return std::string_view(match).substr(0, match.find('='));
  };
  return std::all_of(alternatives.begin(), alternatives.end(), [&](const std::string& match) {
    return nameOf(match) == nameOf(alternatives.front());
  });
}

QueryConjunctions conjunctionsOf(const Query& query) {
  QueryConjunctions result;
  std::map<std::string_view, std::string_view> values;
  std::vector<std::vector<std::string>> choices;  // per term: "NAME=value" alternatives
  std::vector<std::pair<std::string_view, std::string_view>> terms(query.terms().begin(),
                                                                   query.terms().end());
  if (query.kernelOnly()) terms.emplace_back(kJournalKernelTerm.key, kJournalKernelTerm.value);
  for (const auto& [key, value] : terms) {
    const auto [seen, fresh] = values.emplace(key, value);
    if (!fresh) {
      // A message has one value for a key, the first: it cannot equal two different texts.
      if (seen->second != value) result.possible = false;
      continue;
    }
    const std::optional<std::vector<std::string_view>> fields = fieldsOfKey(key);
    if (!fields) result.possible = false;
    if (!fields || fields->empty()) continue;
    std::vector<std::string>& alternatives = choices.emplace_back();
    for (std::string_view field : *fields) {
      alternatives.push_back(std::string(field) + "=" + std::string(value));
    }
  }
  if (!appendBoundChoices(query, choices)) result.possible = false;
  if (!result.possible || choices.empty()) return result;
  // Alternatives that are all values of one field stay together in every conjunction, where
  // the journal takes matches on one field as alternatives and walks them in one pass; only
  // alternatives across fields multiply the conjunctions.
  std::size_t total = 1;
  for (const auto& alternatives : choices) {
    if (oneField(alternatives)) continue;
    total *= alternatives.size();
    if (total > kMaxConjunctions) return result;
  }
  result.narrows = true;
  result.conjunctions.emplace_back();
  for (const auto& alternatives : choices) {
    if (oneField(alternatives)) {
      for (auto& conjunction : result.conjunctions) {
        conjunction.insert(conjunction.end(), alternatives.begin(), alternatives.end());
      }
      continue;
    }
    std::vector<std::vector<std::string>> grown;
    for (const auto& partial : result.conjunctions) {
      for (const std::string& match : alternatives) {
        grown.push_back(partial);
        grown.back().push_back(match);
      }
    }
    result.conjunctions = std::move(grown);
  }
  return result;
}

}  // namespace

bool isFieldName(std::string_view name) {
  if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

const std::vector<format::FieldView>& EntryReader::messageFields(
    const std::vector<format::FieldView>& fields,
    std::optional<std::uint64_t> realtimeMicroseconds) {
  bool hasPrimary[kRuleCount] = {};
  slots_.assign(fields.size(), kOwnName);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    for (std::size_t r = 0; r < kRuleCount; ++r) {
      const KeyRule& rule = kKeyRules[r];
      if (rule.source != Source::kField) continue;
      if (fields[i].key == rule.primary) {
        slots_[i] = static_cast<std::uint8_t>(r);
        hasPrimary[r] = true;
        break;
      }
      if (!rule.fallback.empty() && fields[i].key == rule.fallback) {
        slots_[i] = static_cast<std::uint8_t>(r | kFallbackMark);
        break;
      }
    }
  }
  for (std::uint8_t& slot : slots_) {
    if (slot == kOwnName || (slot & kFallbackMark) == 0) continue;
    const std::uint8_t rule = slot & ~kFallbackMark;
    slot = hasPrimary[rule] ? kOwnName : rule;
  }

  message_.clear();
  for (std::size_t r = 0; r < kRuleCount; ++r) {
    const KeyRule& rule = kKeyRules[r];
    if (rule.source != Source::kField) {
      if (!realtimeMicroseconds) continue;
      const std::uint64_t usec = *realtimeMicroseconds;
      message_.push_back({rule.key, rule.source == Source::kRealtimeSeconds
                                        ? decimal(usec / 1000000, seconds_)
                                        : decimal(usec % 1000000 * 1000, nanoseconds_)});
      continue;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (slots_[i] == r) message_.push_back({rule.key, fields[i].value});
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (slots_[i] == kOwnName) message_.push_back(fields[i]);
  }
  return message_;
}

Filter filterOf(const vek_object* queries) {
  std::vector<const Query*> list;
  if (queries != nullptr && queries->kind == ObjectKind::kQuery) {
    list.push_back(static_cast<const Query*>(queries));
  } else if (queries != nullptr) {
    for (const Handle& query : static_cast<const QueryList*>(queries)->queries()) {
      list.push_back(static_cast<const Query*>(query.get()));
    }
  }
  Filter filter;
  if (list.empty()) return filter;  // every message matches
  for (const Query* query : list) {
    QueryConjunctions part = conjunctionsOf(*query);
    if (!part.possible) continue;
    if (!part.narrows) return Filter{};
    for (auto& conjunction : part.conjunctions)
      filter.conjunctions.push_back(std::move(conjunction));
    if (filter.conjunctions.size() > kMaxConjunctions) return Filter{};
  }
  filter.kind = filter.conjunctions.empty() ? Filter::Kind::kNothing : Filter::Kind::kMatches;
  return filter;
}

// A key as an error quotes it: its first bytes, so that a key of any length gives a short
// message.
std::string quotedKey(std::string_view key) {
  constexpr std::size_t kShown = 64;
  if (key.size() <= kShown) return "\"" + std::string(key) + "\"";
  return "\"" + std::string(key.substr(0, kShown)) + "...\"";
}

qz::Result<std::vector<std::string>> fieldsToWrite(const Message& message) {
  const auto refuse = [](std::string why) { return qz::Error{std::move(why)}; };
  if (message.empty()) return refuse("a message without fields cannot go to the journal");
  std::vector<std::string> fields;
  for (const auto& [key, value] : message) {
    std::string_view name = key;
    for (const auto& [written, as] : kWrittenAs) {
      if (key == written) name = as;
    }
    if (name == key && ruleOfKey(key) != nullptr) {
      return refuse(key + " is set by the journal itself");
    }
    if (!name.empty() && name[0] == '_') {
      return refuse(quotedKey(key) + ": fields beginning with _ are set by the journal itself");
    }
    if (!isFieldName(name)) {
      return refuse(quotedKey(key) +
                    " is no journal field name (A-Z, 0-9 and _, not beginning with a digit)");
    }
    if (value.find('\0') != std::string::npos) return refuse("a field cannot hold a NUL byte");
    fields.push_back(std::string(name) + "=" + value);
  }
  return fields;
}

}  // namespace vek::journal
