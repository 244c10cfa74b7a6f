// The rules compiled into one multi-pattern automaton: a text is scanned once, whatever the
// number of rules, in time linear in its length (no backtracking, so no text can make it
// slow). A rule's detail expression runs afterwards, only on the lines it matched.
//
//   RuleEngine::Compiled compiled = RuleEngine::compile(rules);
//   for (const LineMatch& m : compiled.engine->matchLines(text)) ... m.rule, m.line ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config/config_problem.h"
#include "host/findings/finding_rule.h"

namespace findings {

// One line that one rule matched.
struct LineMatch {
  std::uint32_t rule;     // index into the engine's rules
  std::uint64_t line;     // 1 for the first line; lines end at '\n'
  std::size_t lineBegin;  // the line's bytes in the text, without its '\n'
  std::size_t lineEnd;

  friend bool operator==(const LineMatch&, const LineMatch&) = default;
};

// The longest detail kept, in bytes (cut between whole UTF-8 characters).
inline constexpr std::size_t kMaxDetailBytes = 160;

class RuleEngine {
 public:
  struct Compiled {
    std::unique_ptr<RuleEngine> engine;  // never null; holds the rules that compiled
    // One per rule left out, at the rule's file and line: "rule ID: why".
    std::vector<config::ConfigProblem> problems;
  };

  // Which machines a compiled automaton may run on: this one (tuned for its processor), or
  // any that runs the library (for a database made once, at build time, and shipped).
  enum class Target { kThisMachine, kAnyMachine };

  // A rule whose pattern or detail does not compile is left out with an error; the others
  // still work. An engine of no rules matches nothing.
  //
  // `prebuilt` is a database file (databaseFile()) made earlier, used in place of compiling
  // when it was made from exactly the patterns that remain and this library can load it;
  // else it is ignored, so a stale or foreign file costs only the compilation it did not
  // save. The rules' checks run either way.
  static Compiled compile(std::vector<Rule> rules, std::string_view prebuilt = {},
                          Target target = Target::kThisMachine);

  ~RuleEngine();
  RuleEngine(const RuleEngine&) = delete;
  RuleEngine& operator=(const RuleEngine&) = delete;

  const std::vector<Rule>& rules() const { return rules_; }

  // The automaton and the patterns it was made from, as bytes to keep and give to compile
  // later; empty for an engine of no patterns.
  std::string databaseFile() const;

  // Whether the automaton was loaded from a prebuilt file rather than compiled.
  bool loadedPrebuilt() const;

  // Each line of `text` that a rule matches, once per rule and line, in line order. Any
  // bytes are accepted. Not for use by two threads at once (it reuses its scratch space).
  std::vector<LineMatch> matchLines(std::string_view text) const;

  // Scans for one thread: matchLines with scratch space of its own, so that several threads
  // can scan with one engine at once (each with its scanner).
  class Scanner {
   public:
    explicit Scanner(const RuleEngine& engine);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;
    std::vector<LineMatch> matchLines(std::string_view text) const;

   private:
    const RuleEngine& engine_;
    void* scratch_ = nullptr;  // the library's scratch space
  };

  // The detail the rule takes from one of its lines; nothing when the rule names none or
  // its expression does not match there. Any thread may ask at once.
  std::optional<std::string> detailOf(std::uint32_t rule, std::string_view line) const;

 private:
  struct Automaton;
  explicit RuleEngine(std::vector<Rule> rules);
  std::vector<LineMatch> matchLinesWith(std::string_view text, void* scratch) const;

  std::vector<Rule> rules_;
  std::unique_ptr<Automaton> state_;
};

}  // namespace findings
