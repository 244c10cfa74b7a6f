// What a site tells the redactor beyond what the machine knows: words to hide (a project's
// or a customer's name), patterns to hide (a ticket number's form), more domains of its own,
// and words never to touch. Read from a drop-in directory of TOML files and from options:
//
//   # /etc/qzlogs/redaction.d/10-site.conf
//   [redaction]
//   words = ["falcon", "acme-billing"]
//   patterns = ['TICKET-[0-9]{4,}']
//   domains = ["example-corp.io"]
//   allow = ["deploy"]
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/config/config_problem.h"
#include "base/system/file_system.h"

namespace redact {

struct SiteKnowledge {
  std::vector<std::string> words;     // hidden as a word or a part of one, in any case
  std::vector<std::string> patterns;  // RE2 syntax, matched on the ASCII of each text
  std::vector<std::string> domains;   // hidden as the machine's own domains are
  std::vector<std::string> allow;     // never replaced, whatever else they look like

  bool empty() const {
    return words.empty() && patterns.empty() && domains.empty() && allow.empty();
  }
  // Adds `more`'s entries after this one's.
  void add(const SiteKnowledge& more);
};

// The drop-in directory qzreport reads when it redacts.
inline constexpr const char* kSiteKnowledgeDirectory = "/etc/qzlogs/redaction.d";

struct SiteKnowledgeRead {
  SiteKnowledge knowledge;
  std::vector<config::ConfigProblem>
      problems;  // a bad file, a value of the wrong type, a bad pattern
};

// Reads `place`: a drop-in directory (its *.conf files applied in name order, a later one's
// key replacing an earlier one's) or one TOML file. A place that does not exist has nothing
// when `mayBeMissing` (the default directory), else it is a problem.
SiteKnowledgeRead readSiteKnowledge(const platform::FileSystem& files, const std::string& place,
                                    bool mayBeMissing);

// The problem with a pattern, or nothing when RE2 takes it.
std::optional<std::string> patternProblem(const std::string& pattern);

}  // namespace redact
