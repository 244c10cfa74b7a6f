// Left-to-right parsing of qzreport's options against a table of the options it knows.
#include "host/command_line.h"

#include <array>

namespace qz {
namespace {

// Turns the argument list into either a filled CommandLineOptions or one error message, stopping
// at the first argument it cannot accept. parseCommandLine splits each argument into a name and
// perhaps an inline value, looks the name up in the table, and passes the value to apply, which
// checks and stores it. The ids, not the spellings, tie the table to the duplicate check and the
// switch. usageText is separate text, so a change to the table has to be repeated there by hand.
enum class OptionId { kFormat, kOutput, kPlugin, kHelp };

struct OptionDefinition {
  std::string_view name;
  OptionId id;
  bool takesValue;
};

constexpr std::array<OptionDefinition, 5> kOptions = {{
    {"--format", OptionId::kFormat, true},
    {"--output", OptionId::kOutput, true},
    {"--plugin", OptionId::kPlugin, true},
    {"--help", OptionId::kHelp, false},
    {"-h", OptionId::kHelp, false},
}};

const OptionDefinition* findOption(std::string_view name) {
  for (const OptionDefinition& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::optional<ReportFormat> formatNamed(std::string_view name) {
  if (name == "text") return ReportFormat::kText;
  if (name == "json") return ReportFormat::kJson;
  return std::nullopt;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Stores one option's value; an error message when the value is not acceptable.
std::optional<std::string> apply(OptionId id, std::string_view name, const std::string& value,
                                 CommandLineOptions& options, std::vector<OptionId>& seen) {
  // Repeats are found by id before the value is looked at, so "--format=text --format=json" is an
  // error rather than the last one winning.
  for (OptionId earlier : seen) {
    if (earlier == id) return "option " + std::string(name) + " given more than once";
  }
  seen.push_back(id);
  // Reached by "--output=" as well as by a separate empty argument.
  if (value.empty()) return "option " + std::string(name) + " needs a non-empty value";
  switch (id) {
    case OptionId::kFormat: {
      const std::optional<ReportFormat> format = formatNamed(value);
      if (!format) return "unknown format " + quoted(value) + " (expected text or json)";
      options.format = *format;
      return std::nullopt;
    }
    case OptionId::kOutput:
      options.outputPath = value;
      return std::nullopt;
    case OptionId::kPlugin:
      options.pluginPath = value;
      return std::nullopt;
    // parseCommandLine returns on help before it calls apply; the case keeps the switch complete.
    case OptionId::kHelp:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::variant<CommandLineOptions, CommandLineError> parseCommandLine(
    const std::vector<std::string>& arguments) {
  CommandLineOptions options;
  std::vector<OptionId> seen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const std::size_t equals = argument.find('=');
    // Only the first '=' splits: "--output=a=b" has the value "a=b". "-h=x" is not split and ends
    // as an unknown option.
    const bool inlineValue = argument.starts_with("--") && equals != std::string::npos;
    // Taking the view before substr keeps the name pointing into the argument; substr on the
    // string would leave it pointing into a destroyed temporary.
    const std::string_view name =
        inlineValue ? std::string_view(argument).substr(0, equals) : std::string_view(argument);
    const OptionDefinition* option = findOption(name);
    if (option == nullptr) {
      if (!argument.starts_with("-") || argument == "-") {
        return CommandLineError{"unexpected argument " + quoted(argument)};
      }
      return CommandLineError{"unknown option " + quoted(name)};
    }
    // Any option without a value is treated as help, so a new flag in the table needs its own
    // branch here. Help ends the parsing: later arguments are not checked, but an earlier error
    // has already been returned.
    if (!option->takesValue) {
      if (inlineValue) return CommandLineError{"option " + std::string(name) + " takes no value"};
      options.showHelp = true;
      return options;
    }
    std::string value;
    if (inlineValue) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like, even with a leading dash, and the
      // increment keeps the loop from reading it as an option.
      value = arguments[++i];
    } else {
      return CommandLineError{"option " + std::string(name) + " needs a value"};
    }
    if (std::optional<std::string> error = apply(option->id, name, value, options, seen)) {
      return CommandLineError{*error};
    }
  }
  return options;
}

std::string usageText(std::string_view programName) {
  const std::string name(programName);
  return "Usage: " + name + " [--format text|json] [--output FILE] [--plugin PATH]\n" +
         "Runs the logs reporter module once and writes its report.\n"
         "\n"
         "  --format text|json  text (the default): one section per log item;\n"
         "                      json: the whole report as one JSON object\n"
         "  --output FILE       write the report to FILE (replaced only once complete)\n"
         "                      instead of standard output\n"
         "  --plugin PATH       load the reporter module at PATH instead of the one\n"
         "                      beside this program or in its install location\n"
         "  -h, --help          show this help\n";
}

}  // namespace qz
