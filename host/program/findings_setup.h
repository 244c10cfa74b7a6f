// The findings rules of one qzreport run: the shipped rules file (beside the program in the
// build tree, in the package's data folder once installed), the site's drop-in folder, the
// choice of rules by id, compiled into one engine. Every problem is one line to report; the
// report is made whatever they are.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/findings/rule_engine.h"
#include "host/program/command_line.h"

namespace qz {

struct FindingsSetup {
  std::unique_ptr<findings::RuleEngine> engine;  // null when no rules could be had
  std::vector<std::string> problems;             // one line each, without the program's name
};

// Where the shipped rules file may be, in the order looked at.
std::vector<std::string> shippedRulesPaths(std::string_view executableDirectory);

// Where the database of the shipped rules made at build time may be, in the same order.
std::vector<std::string> prebuiltDatabasePaths(std::string_view executableDirectory);

// Reads and compiles the rules the options call for. Never throws.
FindingsSetup prepareFindings(const CommandLineOptions& options);

}  // namespace qz
