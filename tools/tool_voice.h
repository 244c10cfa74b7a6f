// How a tool speaks to the person who ran it: an error is one line on standard error named
// by the tool, with the tool's bytes-from-outside shown escaped; the help and the version
// line go to standard output.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/options/option_help.h"

namespace vektools {

// What a command line asks for besides the tool's own work.
enum class Action { kRun, kHelp, kVersion };

// "vek-log: why" on standard error; status 1.
int failLine(std::string_view tool, const std::string& why);

// "vek-log: why (see --help)" on standard error; status 2.
int usageLine(std::string_view tool, const std::string& why);

// Runs a tool's `run` and gives its status; an exception that escapes it (memory that ran
// out, a failure of the library) ends the tool with one error line and status 1 rather than
// an abort.
int runCatching(std::string_view tool, int (*run)(int, char**), int argc, char** argv);

// The help text or the version line on standard output; status 0, or 1 (with its error
// line) when standard output cannot take it.
int showHelpOrVersion(Action action, const qz::cli::ProgramHelp& help,
                      std::span<const qz::cli::Option> table);

}  // namespace vektools
