// The --help text of a program, made from its table of options, so that every option a
// program accepts is shown, in the one layout all the programs share:
//
//   Usage: vek-query [OPTION]... [KEY=VALUE...]
//   Prints the newest messages of a log store.
//
//     -n, --lines=N        print the newest N messages
//         --utc            dates in UTC
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/options/option_parser.h"

namespace qz::cli {

struct ProgramHelp {
  std::string_view name;
  std::string_view synopsis;  // one or more forms of the arguments, one per line
  std::string_view summary;   // what the program does, after the forms
  std::string_view epilogue;  // after the options; may be empty
};

std::string helpText(const ProgramHelp& program, std::span<const Option> table);

// The one line a mistake in the command line is reported with, pointing to the help:
// "vek-log: no message given (see --help)".
std::string usageErrorLine(std::string_view programName, std::string_view message);

}  // namespace qz::cli
