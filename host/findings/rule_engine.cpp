// The engine over Hyperscan's block mode: every pattern of every rule in one database, each
// match reported with the pattern's number and where it ends. Matches are reduced to one per
// rule and line as they arrive, by a cursor that counts line ends only up to the match, so
// the cost stays one pass over the text. Details are RE2 expressions, run on matching lines
// after the scan, so that nothing of ours runs inside the scanner's callback.
#include "host/findings/rule_engine.h"

#include <hs/hs.h>
#include <re2/re2.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/text/utf8.h"

namespace findings {
namespace {

// Hyperscan takes a length of unsigned int; a longer text is scanned in pieces that end at
// a line end (or, for a line longer than a piece, anywhere).
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

struct Database {
  hs_database_t* database = nullptr;
  ~Database() { hs_free_database(database); }
};

struct CompileError {
  hs_compile_error_t* error = nullptr;
  ~CompileError() { hs_free_compile_error(error); }
};

struct PatternList {
  std::vector<const char*> expressions;
  std::vector<unsigned> flags;
  std::vector<unsigned> ids;
  std::vector<std::uint32_t> ruleOf;  // per pattern id
};

PatternList patternsOf(const std::vector<Rule>& rules, const std::vector<bool>& included) {
  PatternList list;
  for (std::uint32_t r = 0; r < rules.size(); ++r) {
    if (!included[r]) continue;
    for (const std::string& pattern : rules[r].patterns) {
      list.ids.push_back(static_cast<unsigned>(list.expressions.size()));
      list.expressions.push_back(pattern.c_str());
      list.flags.push_back(HS_FLAG_MULTILINE);
      list.ruleOf.push_back(r);
    }
  }
  return list;
}

// The database of the patterns; on failure, the message and the pattern it names (-1 when
// it names none). A null platform is this machine's.
hs_database_t* compilePatterns(const PatternList& list, std::string& message, int& culprit,
                               const hs_platform_info_t* platform = nullptr) {
  hs_database_t* database = nullptr;
  CompileError error;
  if (hs_compile_multi(list.expressions.data(), list.flags.data(), list.ids.data(),
                       static_cast<unsigned>(list.expressions.size()), HS_MODE_BLOCK, platform,
                       &database, &error.error) == HS_SUCCESS) {
    return database;
  }
  message = error.error != nullptr && error.error->message != nullptr ? error.error->message
                                                                      : "cannot be compiled";
  culprit = error.error != nullptr ? error.error->expression : -1;
  return nullptr;
}

// A database file: this line, the library's version, the patterns (each its length, a colon
// and its bytes, one a line), then the serialized automaton.
constexpr std::string_view kDatabaseMagic = "qzfindings database 1\n";

std::string patternsHeader(const PatternList& list) {
  std::string header(kDatabaseMagic);
  header += hs_version();
  header += '\n';
  for (const char* pattern : list.expressions) {
    const std::string_view text(pattern);
    header += std::to_string(text.size()) + ":";
    header += text;
    header += '\n';
  }
  header += "end\n";
  return header;
}

// The prebuilt automaton when the file was made from exactly these patterns.
hs_database_t* loadPrebuilt(std::string_view file, const PatternList& list) {
  const std::string header = patternsHeader(list);
  if (file.size() <= header.size() || file.substr(0, header.size()) != header) return nullptr;
  const std::string_view bytes = file.substr(header.size());
  hs_database_t* database = nullptr;
  if (hs_deserialize_database(bytes.data(), bytes.size(), &database) != HS_SUCCESS) return nullptr;
  return database;
}

config::ConfigProblem ruleError(const Rule& rule, const std::string& why) {
  return config::ConfigProblem{rule.file, rule.line, "rule " + rule.id + ": " + why};
}

// A detail cut to its first kMaxDetailBytes, between whole UTF-8 characters where the bytes
// are UTF-8.
std::string cutDetail(std::string detail) {
  if (detail.size() <= kMaxDetailBytes) return detail;
  std::size_t end = kMaxDetailBytes;
  while (end > 0 && (static_cast<unsigned char>(detail[end]) & 0xC0) == 0x80) --end;
  detail.resize(end);
  return detail;
}

}  // namespace

struct RuleEngine::Automaton {
  Database database;
  hs_scratch_t* scratch = nullptr;
  std::string patternsHeader;  // what a database file of this automaton begins with
  bool prebuilt = false;
  std::vector<std::uint32_t> ruleOf;               // per pattern id
  std::vector<std::unique_ptr<re2::RE2>> details;  // per rule; null when it has none
  std::vector<std::string> detailFormats;          // per rule

  ~Automaton() { hs_free_scratch(scratch); }
};

namespace {

// Where the scan is: the line ends before `counted` have been counted.
struct ScanCursor {
  const char* text;
  std::size_t counted = 0;
  std::uint64_t line = 1;
  std::size_t lineBegin = 0;
  const std::vector<std::uint32_t>* ruleOf;
  std::vector<std::uint64_t> lastLine;  // per rule: the last line it matched, 0 for none
  std::vector<LineMatch>* matches;

  // Moves the cursor to the byte at `at`, counting the line ends on the way.
  void moveTo(std::size_t at) {
    if (at < counted) {
      // Not expected (matches come in order of their end), but kept correct: step back.
      while (counted > at) {
        --counted;
        if (text[counted] == '\n') --line;
      }
      const void* before = memrchr(text, '\n', at);
      lineBegin = before == nullptr ? 0 : static_cast<const char*>(before) - text + 1;
      return;
    }
    while (counted < at) {
      const void* end = std::memchr(text + counted, '\n', at - counted);
      if (end == nullptr) break;
      counted = static_cast<const char*>(end) - text + 1;
      lineBegin = counted;
      ++line;
    }
    counted = at;
  }
};

int onMatch(unsigned int id, unsigned long long /*from*/, unsigned long long to,
            unsigned int /*flags*/, void* context) {
  ScanCursor& cursor = *static_cast<ScanCursor*>(context);
  // A match is never empty, so it ends after its first byte; its line is the last byte's.
  cursor.moveTo(static_cast<std::size_t>(to) - 1);
  const std::uint32_t rule = (*cursor.ruleOf)[id];
  if (cursor.lastLine[rule] == cursor.line) return 0;
  cursor.lastLine[rule] = cursor.line;
  cursor.matches->push_back({rule, cursor.line, cursor.lineBegin, 0});
  return 0;
}

}  // namespace

RuleEngine::RuleEngine(std::vector<Rule> rules)
    : rules_(std::move(rules)), state_(std::make_unique<Automaton>()) {}

RuleEngine::~RuleEngine() = default;

RuleEngine::Compiled RuleEngine::compile(std::vector<Rule> rules, std::string_view prebuilt,
                                         Target target) {
  Compiled compiled;
  std::vector<bool> included(rules.size(), true);
  std::vector<std::unique_ptr<re2::RE2>> details(rules.size());
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const Rule& rule = rules[r];
    if (rule.patterns.empty()) {
      compiled.problems.push_back(ruleError(rule, "has no pattern"));
      included[r] = false;
      continue;
    }
    if (rule.detail.empty()) continue;
    re2::RE2::Options options;
    options.set_log_errors(false);
    auto expression = std::make_unique<re2::RE2>(rule.detail, options);
    std::string why;
    const std::string format = rule.detailFormat.empty() ? "\\1" : rule.detailFormat;
    if (!expression->ok()) {
      why = "detail: " + expression->error();
    } else if (!expression->CheckRewriteString(format, &why)) {
      why = "detail format: " + why;
    }
    if (!why.empty()) {
      compiled.problems.push_back(ruleError(rule, why));
      included[r] = false;
      continue;
    }
    details[r] = std::move(expression);
  }

  // Leaves out, one at a time, each rule whose pattern the compiler names, until the rest
  // compile; a failure that names no pattern is pinned on a rule by compiling each alone.
  hs_platform_info_t anyMachine{};
  anyMachine.tune = HS_TUNE_FAMILY_GENERIC;
  anyMachine.cpu_features = 0;
  const hs_platform_info_t* platform = target == Target::kAnyMachine ? &anyMachine : nullptr;
  PatternList list = patternsOf(rules, included);
  hs_database_t* database =
      prebuilt.empty() || list.expressions.empty() ? nullptr : loadPrebuilt(prebuilt, list);
  const bool loaded = database != nullptr;
  while (database == nullptr) {
    list = patternsOf(rules, included);
    if (list.expressions.empty()) break;
    std::string message;
    int culprit = -1;
    database = compilePatterns(list, message, culprit, platform);
    if (database != nullptr) break;
    if (culprit >= 0 && static_cast<std::size_t>(culprit) < list.ruleOf.size()) {
      const std::uint32_t r = list.ruleOf[culprit];
      compiled.problems.push_back(ruleError(
          rules[r], "pattern '" + std::string(list.expressions[culprit]) + "': " + message));
      included[r] = false;
      continue;
    }
    bool pinned = false;
    for (std::uint32_t r = 0; r < rules.size(); ++r) {
      if (!included[r]) continue;
      std::vector<bool> alone(rules.size(), false);
      alone[r] = true;
      std::string ownMessage;
      int ownCulprit = -1;
      hs_database_t* own = compilePatterns(patternsOf(rules, alone), ownMessage, ownCulprit);
      if (own != nullptr) {
        hs_free_database(own);
        continue;
      }
      compiled.problems.push_back(ruleError(rules[r], ownMessage));
      included[r] = false;
      pinned = true;
    }
    if (!pinned) {
      compiled.problems.push_back(config::ConfigProblem{
          "findings rules", 0, "the rules together cannot be compiled: " + message});
      std::fill(included.begin(), included.end(), false);
    }
  }

  // Made before the rules move into the engine: the list points into their patterns.
  std::string header = database != nullptr ? patternsHeader(list) : std::string();

  // The engine keeps the rules that compiled, renumbered in their order.
  std::vector<Rule> kept;
  std::vector<std::uint32_t> newIndex(rules.size(), 0);
  std::vector<std::unique_ptr<re2::RE2>> keptDetails;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    if (!included[r]) continue;
    newIndex[r] = static_cast<std::uint32_t>(kept.size());
    kept.push_back(std::move(rules[r]));
    keptDetails.push_back(std::move(details[r]));
  }
  compiled.engine.reset(new RuleEngine(std::move(kept)));
  Automaton& state = *compiled.engine->state_;
  state.database.database = database;
  state.prebuilt = loaded;
  state.patternsHeader = std::move(header);
  for (std::uint32_t r : list.ruleOf) state.ruleOf.push_back(newIndex[r]);
  state.details = std::move(keptDetails);
  for (const Rule& rule : compiled.engine->rules_) {
    state.detailFormats.push_back(rule.detailFormat.empty() ? "\\1" : rule.detailFormat);
  }
  if (database != nullptr && hs_alloc_scratch(database, &state.scratch) != HS_SUCCESS) {
    throw std::runtime_error("cannot allocate the findings engine's scratch space");
  }
  return compiled;
}

std::string RuleEngine::databaseFile() const {
  if (state_->database.database == nullptr) return {};
  char* bytes = nullptr;
  std::size_t size = 0;
  if (hs_serialize_database(state_->database.database, &bytes, &size) != HS_SUCCESS) return {};
  std::string file = state_->patternsHeader;
  file.append(bytes, size);
  std::free(bytes);
  return file;
}

bool RuleEngine::loadedPrebuilt() const { return state_->prebuilt; }

std::vector<LineMatch> RuleEngine::matchLines(std::string_view text) const {
  return matchLinesWith(text, state_->scratch);
}

RuleEngine::Scanner::Scanner(const RuleEngine& engine) : engine_(engine) {
  hs_scratch_t* clone = nullptr;
  if (engine.state_->scratch != nullptr &&
      hs_clone_scratch(engine.state_->scratch, &clone) != HS_SUCCESS) {
    throw std::runtime_error("cannot allocate the findings engine's scratch space");
  }
  scratch_ = clone;
}

RuleEngine::Scanner::~Scanner() { hs_free_scratch(static_cast<hs_scratch_t*>(scratch_)); }

std::vector<LineMatch> RuleEngine::Scanner::matchLines(std::string_view text) const {
  return engine_.matchLinesWith(text, scratch_);
}

std::vector<LineMatch> RuleEngine::matchLinesWith(std::string_view text, void* scratch) const {
  std::vector<LineMatch> matches;
  if (state_->database.database == nullptr || text.empty()) return matches;
  ScanCursor cursor;
  cursor.text = text.data();
  cursor.ruleOf = &state_->ruleOf;
  cursor.lastLine.assign(rules_.size(), 0);
  cursor.matches = &matches;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t length = std::min(text.size() - begin, kMaxPiece);
    if (begin + length < text.size()) {
      const void* end = memrchr(text.data() + begin, '\n', length);
      if (end != nullptr) length = static_cast<const char*>(end) - (text.data() + begin) + 1;
    }
    // Offsets in a piece count from its start; the cursor counts from the text's.
    struct Shifted {
      ScanCursor* cursor;
      std::size_t base;
    } shifted{&cursor, begin};
    const auto onPieceMatch = [](unsigned int id, unsigned long long from, unsigned long long to,
                                 unsigned int flags, void* context) {
      const Shifted& s = *static_cast<Shifted*>(context);
      return onMatch(id, from + s.base, to + s.base, flags, s.cursor);
    };
    const hs_error_t status =
        hs_scan(state_->database.database, text.data() + begin, static_cast<unsigned>(length), 0,
                static_cast<hs_scratch_t*>(scratch), onPieceMatch, &shifted);
    if (status != HS_SUCCESS) throw std::runtime_error("the findings engine failed to scan");
    begin += length;
  }
  // Each line's end, found once for all the rules that matched it.
  std::size_t knownBegin = SIZE_MAX;
  std::size_t knownEnd = 0;
  for (LineMatch& match : matches) {
    if (match.lineBegin != knownBegin) {
      knownBegin = match.lineBegin;
      const void* end = std::memchr(text.data() + knownBegin, '\n', text.size() - knownBegin);
      knownEnd = end == nullptr ? text.size() : static_cast<const char*>(end) - text.data();
    }
    match.lineEnd = knownEnd;
  }
  return matches;
}

std::optional<std::string> RuleEngine::detailOf(std::uint32_t rule, std::string_view line) const {
  if (rule >= state_->details.size() || !state_->details[rule]) return std::nullopt;
  std::string detail;
  if (!re2::RE2::Extract(line, *state_->details[rule], state_->detailFormats[rule], &detail)) {
    return std::nullopt;
  }
  return cutDetail(std::move(detail));
}

}  // namespace findings
