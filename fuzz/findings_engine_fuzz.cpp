// The findings engine on arbitrary text and an arbitrary literal rule: it never crashes, and
// what it reports is exactly what a plain search of each line finds. Each match names a real
// line (its bounds are the line's, its number counts the line ends before it), each rule and
// line come once and in line order, a detail stays within its bound, and the findings' count
// is the number of lines matched. A site pattern made of the input's bytes must compile or be
// refused with a problem, never crash.
//
// Input, read from the front (missing bytes read as 0):
//   byte   the length of the literal (modulo 16), then its bytes (a line feed in it is left
//          out: patterns match within a line)
//   byte   the length of a free-form pattern (modulo 24), then its bytes
//   rest   the text, at most kMaxText bytes
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "host/findings/report_findings.h"
#include "host/findings/rule_engine.h"

namespace {

constexpr std::size_t kMaxText = 1 << 16;

// Literals of the shipped rules' kind, matched as they stand.
const char* const kLiterals[] = {"Kernel panic - not syncing", "Out of memory: Killed process",
                                 "I/O error, dev ", "BUG: ", "\xc3\xa9t\xc3\xa9"};

std::string hexEscaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string pattern;
  for (const unsigned char c : bytes) {
    pattern += "\\x";
    pattern += kHex[c >> 4];
    pattern += kHex[c & 15];
  }
  return pattern;
}

findings::Rule rule(std::string id, std::string pattern) {
  findings::Rule r;
  r.id = std::move(id);
  r.title = r.id;
  r.patterns = {std::move(pattern)};
  r.detail = R"(([^ ]{1,40}) \(?)";
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qzfuzz::InputReader input(data, size);
  std::string literal(input.take(input.byte() % 16));
  std::erase(literal, '\n');
  const std::string freeForm(input.take(input.byte() % 24));
  const std::string_view text = input.take(kMaxText);

  std::vector<findings::Rule> rules;
  std::vector<std::string> literals(std::begin(kLiterals), std::end(kLiterals));
  if (!literal.empty()) literals.push_back(literal);
  for (std::size_t i = 0; i < literals.size(); ++i) {
    rules.push_back(rule("literal-" + std::to_string(i), hexEscaped(literals[i])));
  }
  // Compiled alone, so that a refused one cannot take the literals with it.
  const auto freeCompiled = findings::RuleEngine::compile({rule("free", freeForm)});
  QZ_FUZZ_CHECK(freeCompiled.engine->rules().size() + freeCompiled.problems.size() == 1,
                "a rule is either kept or refused with one problem");
  (void)freeCompiled.engine->matchLines(text);

  const auto compiled = findings::RuleEngine::compile(rules);
  QZ_FUZZ_CHECK(compiled.problems.empty(), "literal rules compile");
  const findings::RuleEngine& engine = *compiled.engine;
  const std::vector<findings::LineMatch> matches = engine.matchLines(text);

  std::set<std::pair<std::uint32_t, std::uint64_t>> seen;
  std::uint64_t previousLine = 0;
  std::vector<std::uint64_t> perRule(rules.size(), 0);
  for (const findings::LineMatch& m : matches) {
    QZ_FUZZ_CHECK(m.rule < rules.size(), "a match names a rule");
    QZ_FUZZ_CHECK(m.line >= previousLine, "matches in line order");
    previousLine = m.line;
    QZ_FUZZ_CHECK(seen.insert({m.rule, m.line}).second, "one match per rule and line");
    QZ_FUZZ_CHECK(m.lineBegin <= m.lineEnd && m.lineEnd <= text.size(), "bounds in the text");
    QZ_FUZZ_CHECK(m.lineBegin == 0 || text[m.lineBegin - 1] == '\n', "a line begins after a LF");
    QZ_FUZZ_CHECK(m.lineEnd == text.size() || text[m.lineEnd] == '\n', "a line ends at a LF");
    const std::string_view line = text.substr(m.lineBegin, m.lineEnd - m.lineBegin);
    QZ_FUZZ_CHECK(line.find('\n') == std::string_view::npos, "a line holds no LF");
    const std::size_t endsBefore =
        static_cast<std::size_t>(std::count(text.begin(), text.begin() + m.lineBegin, '\n'));
    QZ_FUZZ_CHECK(m.line == endsBefore + 1, "the line's number counts the line ends before it");
    QZ_FUZZ_CHECK(line.find(literals[m.rule]) != std::string_view::npos,
                  "a matched line holds its literal");
    if (std::optional<std::string> detail = engine.detailOf(m.rule, line)) {
      QZ_FUZZ_CHECK(detail->size() <= findings::kMaxDetailBytes, "a detail within its bound");
    }
    ++perRule[m.rule];
  }
  // Every line that holds a literal is matched by its rule.
  std::uint64_t number = 1;
  for (std::size_t begin = 0; begin <= text.size(); ++number) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(begin, end - begin);
    for (std::uint32_t r = 0; r < literals.size(); ++r) {
      if (line.find(literals[r]) != std::string_view::npos) {
        QZ_FUZZ_CHECK(seen.count({r, number}) == 1, "a line holding a literal is matched");
      }
    }
    if (end == text.size()) break;
    begin = end + 1;
  }
  for (const findings::Finding& finding : findings::textFindings(text, engine)) {
    const std::size_t r = std::stoul(finding.ruleId.substr(std::string("literal-").size()));
    QZ_FUZZ_CHECK(finding.count == perRule[r], "a finding counts its rule's lines");
    QZ_FUZZ_CHECK(finding.first.line <= finding.last.line, "first before last");
    QZ_FUZZ_CHECK(finding.details.size() <= findings::kMaxDetails, "a few details");
  }
  return 0;
}
