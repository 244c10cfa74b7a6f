// The findings rules as files hold them: the rules file shipped with the program, then the
// site's drop-in folder (*.conf, in name order), each a TOML list of [[rule]] tables.
//
//   [[rule]]
//   id = "oom-kill"
//   title = "The out-of-memory killer ended a process"
//   severity = "critical"                 # critical, error, warning or notice
//   patterns = ['Out of memory: Killed process', 'oom-kill:']
//   detail = 'Killed process (\d+) \(([^)]+)\)'
//   detail_format = '\2 (pid \1)'         # "\1" when left out
//   items = ["/var/log/kern.log"]         # every item when left out
//   hint = "Check which process grew and the memory limits of its unit."
//   threshold = { count = 10, seconds = 300 }
//
// A rule with the id of an earlier one replaces it; `enabled = false` takes it away. A bad
// rule is one problem at its line and is left out; the other rules still apply.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/config/config_problem.h"
#include "base/config/toml_file.h"
#include "base/system/file_system.h"
#include "host/findings/finding_rule.h"

namespace findings {

// Where the site's rules are, unless another folder is named.
inline constexpr const char* kSiteRulesDirectory = "/etc/qzlogs/findings.d";

struct LoadedRules {
  std::vector<Rule> rules;
  std::vector<config::ConfigProblem> problems;
};

// The rules of one parsed file, laid over `into` in order.
void addRulesOf(const config::TomlFile& file, LoadedRules& into);

// The rules of the TOML text, as one file named `path` gives them: for tests and the shipped
// rules' own checks.
LoadedRules rulesOfText(std::string_view toml, const std::string& path);

// The shipped file (a problem when it cannot be read; none read when the path is empty), then
// the site folder's files (a missing folder is none).
LoadedRules loadRules(const platform::FileSystem& files, const std::string& shippedPath,
                      const std::string& siteDirectory);

// Keeps the rules that `only` names (every rule when it is empty), less those `skip` names;
// returns the ids of either list that name no rule.
std::vector<std::string> selectRules(std::vector<Rule>& rules, const std::vector<std::string>& only,
                                     const std::vector<std::string>& skip);

}  // namespace findings
