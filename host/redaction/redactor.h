// The redactor of one report: finds the machine's addresses, names, people and secrets in
// texts and puts consistent stand-ins in their place (see docs/redaction.md for what it
// finds and what it does not). One Redactor per report; it holds that report's mapping.
//
//   redact::Redactor redactor(identity);          // host "build-7", people {"alice"}
//   std::u16string line = u"sshd: Accepted key for alice from 10.0.0.7 port 51234";
//   redactor.redact(line);
//   line == u"sshd: Accepted key for user-1 from 192.0.2.1 port 51234"
//
// A text is read once, left to right, and every recogniser reads a bounded stretch or one
// that the scan then steps over, so the cost is linear in the text whatever it holds. Only
// stretches of ASCII are ever replaced, between ASCII code units, so a surrogate pair is
// never cut and no character outside ASCII is changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/system/machine_identity.h"
#include "host/redaction/known_names.h"
#include "host/redaction/site_knowledge.h"
#include "host/redaction/stand_ins.h"

namespace redact {

class Redactor {
 public:
  explicit Redactor(const platform::MachineIdentity& identity, const SiteKnowledge& site = {});
  ~Redactor();

  // Rewrites `text` in place; true when anything was replaced (else it is left untouched).
  bool redact(std::u16string& text);

  // Every original replaced so far, with its stand-in, in the order first seen.
  std::vector<Replacement> replacements() const { return standIns_.replacements(); }

  // The names of the categories replaced so far ("ipv4", "secret", ...), each once, in the
  // order of the mapping file's list: what a report's header can say was hidden.
  std::vector<std::string_view> categoriesReplaced() const;

  // The redaction of one text in two steps: what is to be replaced where, which reads only the
  // machine's names and so may run for many texts at once, and then the replacing, which
  // gives the stand-ins and so must run for the texts one after another in their order.
  struct Finding {
    std::size_t begin;
    std::size_t end;
    Category category;
    const std::u16string* key;  // the known name or domain found, when it is one
    std::size_t hash;           // of the text found
    // Its stand-in when the same spelling was replaced before, as most are: looked up by the
    // scan, on whichever thread ran it, so that only new spellings cost the ordered step.
    const std::u16string* known = nullptr;
    bool learned = false;  // a person known by where the name stands (beside a UID, a realm)
  };
  // Reads the stand-ins given so far, so it must not run while standInsFor does.
  std::vector<Finding> scan(std::u16string_view text) const;
  // The stand-in of each finding, in order: this is what numbers them, so it runs for the
  // texts one after another. The stand-ins live as long as the redactor.
  std::vector<const std::u16string*> standInsFor(std::u16string_view text,
                                                 const std::vector<Finding>& found);
  // People known only by where their names stood ("jsmith(uid=1002)", "CORP\\jsmith") are
  // learned as their stand-ins are given; this hides every other mention of them in `text`
  // ("Accepted password for jsmith"), with the same stand-ins. The report's walk runs it over
  // every text once the first pass is done, only when someone was learned.
  bool hasLearnedNames() const { return !learned_.empty(); }
  bool redactLearnedNames(std::u16string& text);
  // The same without a copy when nothing is found: the text rewritten, or nothing.
  std::optional<std::u16string> learnedNamesReplaced(std::u16string_view text);

  // The text with the stand-ins in the places found; may run for many texts at once.
  static std::u16string replaced(std::u16string_view text, const std::vector<Finding>& found,
                                 const std::vector<const std::u16string*>& standIns);

 private:
  class Scan;
  const std::u16string& standInFor(const Finding& finding, std::u16string_view spelling);

  void addPatternMatches(std::u16string_view text, std::vector<Finding>& found) const;
  void learn(std::u16string_view spelling);

  KnownNames names_;
  StandIns standIns_;
  class Patterns;
  std::unique_ptr<Patterns> patterns_;   // the site's patterns as one, when it has any
  std::vector<std::u16string> learned_;  // in the order learned
  std::unordered_set<std::u16string> learnedSet_;
  std::uint64_t learnedLengths_ = 0;     // bit n: a learned name has n units
  std::uint64_t learnedFirsts_[2] = {};  // bit c: a learned name starts with ASCII c
};

}  // namespace redact
