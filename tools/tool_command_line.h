// How a tool reads its command line the way every tool does: the options given, in order,
// through the tool's own apply, --help and --version as the action; and what it answers
// before its own work (the usage error, the help or the version).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/errors/result.h"
#include "base/options/option_help.h"
#include "base/options/option_parser.h"
#include "tools/tool_voice.h"

namespace vektools {

// Applies each option of `arguments` (the program's name left out) in order through
// `apply`; --help and --version, which end the options, set `action` instead. The operands,
// or the usage error: the parser's, or the first that `apply` gives.
qz::Result<std::vector<std::string>> applyOptions(
    std::span<const qz::cli::Option> table, const std::vector<std::string>& arguments,
    qz::cli::Operands operands, Action& action,
    const std::function<qz::Status(const qz::cli::GivenOption&)>& apply);

// The status to exit with before the tool's own work: after a usage error in `parsed` (said
// on standard error, status 2), or for --help and --version (shown, status 0); nothing when
// the tool is to run.
std::optional<int> answerBeforeRun(const qz::Status& parsed, Action action,
                                   const qz::cli::ProgramHelp& help,
                                   std::span<const qz::cli::Option> table);

}  // namespace vektools
