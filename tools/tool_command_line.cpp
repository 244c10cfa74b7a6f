// The command-line reading the tools share: the options applied in order, --help and
// --version taken as the action.
#include "tools/tool_command_line.h"

#include <utility>
#include <variant>

namespace vektools {

// Parses the whole command line before applying anything, so a parser error leaves the tool's
// options untouched. Then each option either sets the action or goes to apply, and the first
// failure stops the loop with earlier options already applied. The caller hands the resulting
// status and action to answerBeforeRun, which decides whether the tool's own work starts.
qz::Result<std::vector<std::string>> applyOptions(
    std::span<const qz::cli::Option> table, const std::vector<std::string>& arguments,
    qz::cli::Operands operands, Action& action,
    const std::function<qz::Status(const qz::cli::GivenOption&)>& apply) {
  auto parsed = qz::cli::parseArguments(table, arguments, operands);
  if (auto* error = std::get_if<qz::cli::ArgumentError>(&parsed)) {
    return qz::Error{error->message};
  }
  qz::cli::ParsedArguments& given = std::get<qz::cli::ParsedArguments>(parsed);
  for (const qz::cli::GivenOption& option : given.options) {
    if (option.id() == qz::cli::kHelpId) {
      action = Action::kHelp;
    } else if (option.id() == qz::cli::kVersionId) {
      action = Action::kVersion;
    } else if (qz::Status applied = apply(option); !applied) {
      return qz::Error{applied.error()};
    }
  }
  return std::move(given.operands);
}

std::optional<int> answerBeforeRun(const qz::Status& parsed, Action action,
                                   const qz::cli::ProgramHelp& help,
                                   std::span<const qz::cli::Option> table) {
  // Tested before the action, so a usage error wins even if --help had already set it.
  if (!parsed) return usageLine(help.name, parsed.error());
  // The returned optional holds a value even for status 0, so a successful --help still ends the
  // tool.
  if (action != Action::kRun) return showHelpOrVersion(action, help, table);
  return std::nullopt;
}

}  // namespace vektools
