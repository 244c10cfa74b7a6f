// The command-line syntax every program of the project shares, the GNU one, read by glibc's
// getopt_long: each program declares its options as a table, one row per option, and gets
// back what was given, in order, with the operands, or one error message.
//
//   enum { kLines };
//   constexpr cli::Option kOptions[] = {
//       {kLines, 'n', "lines", cli::Value::kRequired, "N", "print the newest N messages"},
//       cli::kHelpOption,
//       cli::kVersionOption,
//   };
//   auto parsed = cli::parseArguments(kOptions, arguments, cli::Operands::kAnywhere);
//
// Accepted: bundled short options (-an5), a short option's value attached or next (-n5,
// -n 5), a long option's value after '=' or next (--lines=5, --lines 5), an unambiguous
// prefix of a long name (--lin), and "--" ending the options. A short option's attached
// value loses one leading '=' (-d=DIR reads as -d DIR), since writing it so is a common slip;
// a value that really begins with '=' is given as the next argument (-d =DIR).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qz::cli {

enum class Value { kNone, kRequired, kOptional };

struct Option {
  int id;                     // the program's own number for it; negative ones are reserved
  char shortName;             // '\0': none
  std::string_view longName;  // without the leading "--"; empty: none
  Value value;
  std::string_view valueName;  // shown in the help: "N", "DIR"
  std::string_view help;       // one or more lines, separated by '\n'
};

inline constexpr int kHelpId = -1;
inline constexpr int kVersionId = -2;
inline constexpr Option kHelpOption = {kHelpId,      'h', "help",
                                       Value::kNone, "",  "show this help and exit"};
inline constexpr Option kVersionOption = {kVersionId,   '\0', "version",
                                          Value::kNone, "",   "show the version and exit"};

// Where operands may stand: anywhere among the options (the GNU default), or only after
// them, so that the first operand ends the options (for operands that are free text, such
// as the words of a message, which may begin with '-').
enum class Operands { kAnywhere, kAfterOptions };

struct GivenOption {
  const Option* option;              // the row of the table
  std::optional<std::string> value;  // absent for an option without one

  int id() const { return option->id; }
};

struct ParsedArguments {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // in the order given
};

struct ArgumentError {
  std::string message;  // one line, without the program's name; hostile bytes made visible
};

// `arguments` excludes the program's name. --help and --version end the parsing where they
// stand: they are the last option returned, and nothing after them is read. Not reentrant
// (getopt_long keeps its state in globals): a program parses its arguments once.
std::variant<ParsedArguments, ArgumentError> parseArguments(
    std::span<const Option> table, const std::vector<std::string>& arguments, Operands operands);

// How messages name an option: "--lines" when it has a long name, else "-n".
std::string optionName(const Option& option);

}  // namespace qz::cli
