// The table of options turned into the two option arguments of getopt_long, and its answers turned
// back into rows of the table or into one message.
#include "base/options/option_parser.h"

#include <getopt.h>

#include <cstring>
#include <functional>

#include "base/options/visible_text.h"

namespace qz::cli {
namespace {

// getopt_long answers with a code per option: the short name when there is one, else a
// number past every byte, so the two can never meet.
constexpr int kFirstLongOnlyCode = 256;

int codeOf(std::span<const Option> table, std::size_t index) {
  const char shortName = table[index].shortName;
  return shortName != '\0' ? static_cast<unsigned char>(shortName)
                           : kFirstLongOnlyCode + static_cast<int>(index);
}

const Option* rowWithCode(std::span<const Option> table, int code) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (codeOf(table, i) == code) return &table[i];
  }
  return nullptr;
}

// "+" stops at the first operand; ":" has missing values reported apart from unknown options.
std::string shortOptionString(std::span<const Option> table, Operands operands) {
  std::string optstring = operands == Operands::kAfterOptions ? "+:" : ":";
  for (const Option& option : table) {
    if (option.shortName == '\0') continue;
    optstring += option.shortName;
    if (option.value == Value::kRequired) optstring += ":";
    if (option.value == Value::kOptional) optstring += "::";
  }
  return optstring;
}

// The long names are kept in `names`, which must outlive the returned array.
std::vector<option> longOptionTable(std::span<const Option> table,
                                    std::vector<std::string>& names) {
  names.clear();
  names.reserve(table.size());
  std::vector<option> entries;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].longName.empty()) continue;
    names.emplace_back(table[i].longName);
    const int hasArg = table[i].value == Value::kNone       ? no_argument
                       : table[i].value == Value::kRequired ? required_argument
                                                            : optional_argument;
    entries.push_back({names.back().c_str(), hasArg, nullptr, codeOf(table, i)});
  }
  entries.push_back({nullptr, 0, nullptr, 0});
  return entries;
}

// The argument a value was read from, when the value sits inside it after its start; getopt
// may reorder the pointers, never the strings they point to.
const std::string* holderOf(const char* value, const std::vector<std::string>& storage) {
  const std::less<const char*> before;
  for (const std::string& argument : storage) {
    const char* start = argument.data();
    if (before(start, value) && !before(start + argument.size(), value)) return &argument;
  }
  return nullptr;
}

std::string valueOf(const char* value, const std::vector<std::string>& storage) {
  const std::string* holder = holderOf(value, storage);
  const bool attachedToShort = holder != nullptr && !holder->starts_with("--");
  if (attachedToShort && value[0] == '=') ++value;
  return value;
}

// "--name" of an argument "--name=value".
std::string_view longNameWritten(std::string_view argument) {
  return argument.substr(0, argument.find('='));
}

std::string unknownLongOption(std::span<const Option> table, std::string_view written) {
  const std::string_view prefix = written.substr(2);
  std::string candidates;
  int count = 0;
  for (const Option& option : table) {
    if (option.longName.empty() || !option.longName.starts_with(prefix)) continue;
    candidates += (count++ == 0 ? "--" : ", --") + std::string(option.longName);
  }
  if (count > 1) return "ambiguous option " + quotedText(written) + " (" + candidates + ")";
  return "unknown option " + quotedText(written);
}

// The message for one of getopt_long's two error answers. A long option's error always
// consumes its argument, so it is the one before `optind`; a short one is told by `optopt`.
std::string errorMessage(int answer, std::span<const Option> table, char** argv) {
  const char* last = optind > 0 ? argv[optind - 1] : "";
  const bool lastIsLong = std::strncmp(last, "--", 2) == 0;
  const Option* row = rowWithCode(table, optopt);
  if (answer == ':') {
    const std::string name = lastIsLong && row != nullptr && !row->longName.empty()
                                 ? "--" + std::string(row->longName)
                                 : "-" + std::string(1, static_cast<char>(optopt));
    return "option " + name + " needs a value";
  }
  if (optopt == 0) return unknownLongOption(table, longNameWritten(last));
  // A known option is refused only when its long form was given a value it does not take.
  if (row != nullptr) return "option --" + std::string(row->longName) + " takes no value";
  return "unknown option " + quotedText(std::string("-") + static_cast<char>(optopt));
}

}  // namespace

std::string optionName(const Option& option) {
  if (!option.longName.empty()) return "--" + std::string(option.longName);
  return std::string("-") + option.shortName;
}

std::variant<ParsedArguments, ArgumentError> parseArguments(
    std::span<const Option> table, const std::vector<std::string>& arguments, Operands operands) {
  // getopt_long reorders argv: it gets an array of its own over copies of the arguments.
  std::vector<std::string> storage;
  storage.reserve(arguments.size() + 1);
  storage.emplace_back("");
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  const std::string shortOptions = shortOptionString(table, operands);
  std::vector<std::string> longNames;
  const std::vector<option> longOptions = longOptionTable(table, longNames);

  ParsedArguments parsed;
  optind = 0;  // glibc: start afresh, forgetting any earlier parse
  opterr = 0;
  while (true) {
    const int answer =
        getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (answer == -1) break;
    if (answer == '?' || answer == ':') {
      return ArgumentError{errorMessage(answer, table, argv.data())};
    }
    const Option* row = rowWithCode(table, answer);
    GivenOption given{row, std::nullopt};
    if (optarg != nullptr) given.value = valueOf(optarg, storage);
    parsed.options.push_back(std::move(given));
    if (row->id == kHelpId || row->id == kVersionId) return parsed;
  }
  parsed.operands.assign(argv.begin() + optind, argv.begin() + argc);
  return parsed;
}

}  // namespace qz::cli
