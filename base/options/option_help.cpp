// Layout of the help text: the forms, the summary, one entry per option with its help in a
// column of its own, and the epilogue.
#include "base/options/option_help.h"

#include <algorithm>
#include <vector>

namespace qz::cli {
namespace {

// Option names longer than this put their help on the next line.
constexpr std::size_t kWidestNameColumn = 28;

// A newline ends a line rather than starting another, so "a\n" is one line, while "a\n\nb" is
// three with an empty one between. The views point into `text`, whose characters must outlive
// them.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    // The last line may have no newline, so the step past it is clamped to what remains;
    // remove_prefix must not be given more than the size.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// "  -n, --lines=N", "      --utc", "  -a".
std::string namesOf(const Option& option) {
  // Both beginnings are four characters wide and both joints before a long name are four more, so
  // long names line up whether or not there is a short one.
  std::string names = option.shortName != '\0' ? std::string("  -") + option.shortName : "    ";
  const bool value = option.value != Value::kNone;
  if (!option.longName.empty()) {
    names += option.shortName != '\0' ? ", --" : "  --";
    names += option.longName;
    if (option.value == Value::kOptional) names += "[";
    if (value) names += "=" + std::string(option.valueName);
    if (option.value == Value::kOptional) names += "]";
  } else if (value) {
    // Without a long name the value follows the short one: " N" when required, "[N]" when
    // optional, since an optional value must be attached.
    names += (option.value == Value::kOptional ? "[" : " ") + std::string(option.valueName) +
             (option.value == Value::kOptional ? "]" : "");
  }
  return names;
}

std::string formsOf(const ProgramHelp& program) {
  std::string forms;
  const std::vector<std::string_view> lines = linesOf(program.synopsis);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Both labels are seven characters wide, which aligns the program's name on every line.
    forms += i == 0 ? "Usage: " : "  or:  ";
    forms += std::string(program.name) + " " + std::string(lines[i]) + "\n";
  }
  return forms;
}

}  // namespace

std::string helpText(const ProgramHelp& program, std::span<const Option> table) {
  std::string text = formsOf(program);
  for (std::string_view line : linesOf(program.summary)) text += std::string(line) + "\n";
  text += "\n";

  // The column follows the widest names within the limit; wider ones are left out so that one long
  // option does not push all the help to the right.
  std::size_t column = 0;
  for (const Option& option : table) {
    const std::size_t width = namesOf(option).size();
    if (width <= kWidestNameColumn) column = std::max(column, width);
  }
  // Two spaces separate names from help: "  -n, --lines=N" is 15 wide, so if it is the widest,
  // help starts after 17 characters.
  column += 2;
  for (const Option& option : table) {
    std::string names = namesOf(option);
    const std::vector<std::string_view> help = linesOf(option.help);
    // Names that leave no room for the gap get a line to themselves. Clearing them makes the
    // padding below all blanks, so the first help line is indented like the rest. An option
    // without help also ends its line here, as the loop then adds nothing.
    if (help.empty() || names.size() + 2 > column) {
      text += names + "\n";
      names.clear();
    }
    names.resize(column, ' ');
    for (std::size_t i = 0; i < help.size(); ++i) {
      text += (i == 0 ? names : std::string(column, ' ')) + std::string(help[i]) + "\n";
    }
  }
  if (!program.epilogue.empty()) {
    text += "\n";
    for (std::string_view line : linesOf(program.epilogue)) text += std::string(line) + "\n";
  }
  return text;
}

std::string usageErrorLine(std::string_view programName, std::string_view message) {
  return std::string(programName) + ": " + std::string(message) + " (see --help)\n";
}

}  // namespace qz::cli
