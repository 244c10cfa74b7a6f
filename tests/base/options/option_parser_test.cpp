// The shared option syntax: every accepted form read back as the rows and values given, and
// each mistake as its one message.
#include "base/options/option_parser.h"

#include <gtest/gtest.h>

namespace qz::cli {
namespace {

enum { kAll, kLines, kDirectory, kUtc, kColor, kJournal, kJournalDirectory };

// "journal" is also the beginning of "journal-dir", which lets the tests tell an exact name from
// an ambiguous abbreviation. The table has rows for no value, a required value and an optional
// one, since each consumes arguments differently.
constexpr Option kTable[] = {
    {kAll, 'a', "all", Value::kNone, "", "every field"},
    {kLines, 'n', "lines", Value::kRequired, "N", "the newest N"},
    {kDirectory, 'd', "directory", Value::kRequired, "DIR", "the store in DIR"},
    {kUtc, '\0', "utc", Value::kNone, "", "dates in UTC"},
    {kColor, 'c', "color", Value::kOptional, "WHEN", "colours"},
    {kJournal, '\0', "journal", Value::kNone, "", "the journal"},
    {kJournalDirectory, '\0', "journal-dir", Value::kRequired, "DIR", "journal files in DIR"},
    kHelpOption,
    kVersionOption,
};

// "--all --lines=5 | x y": the options given, by their names, then the operands.
std::string shown(const std::vector<std::string>& arguments, Operands operands) {
  const auto parsed = parseArguments(kTable, arguments, operands);
  // An error replaces the whole text, so options read before the mistake are not shown.
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) return "error: " + error->message;
  const ParsedArguments& given = std::get<ParsedArguments>(parsed);
  std::string text;
  for (const GivenOption& option : given.options) {
    // The name is the long one even when the short form was given, so "-n5" and "--lines=5" both
    // read "--lines=5".
    text += (text.empty() ? "" : " ") + optionName(*option.option);
    // A value that is present but empty still prints its "=", which keeps "--lines=" apart from
    // "--color" with no value at all.
    if (option.value) text += "=" + *option.value;
  }
  // The bar is added even when no option precedes it, so a text of operands alone starts with a
  // space: " | x".
  if (!given.operands.empty()) text += " |";
  for (const std::string& operand : given.operands) text += " " + operand;
  return text;
}

struct Case {
  std::vector<std::string> arguments;
  std::string expected;
};

// The trace brackets each argument, so a failure shows "[-n][5]" and "[-n5]" as different inputs.
void expectAll(const std::vector<Case>& cases, Operands operands) {
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += "[" + argument + "]";
    SCOPED_TRACE(trace);
    EXPECT_EQ(shown(c.arguments, operands), c.expected);
  }
}

TEST(OptionParserTest, AcceptsTheGnuForms) {
  // In a bundle the rest after an option that needs a value is that value: "-and" gives lines the
  // value "d" and never reaches -d. A required value also takes the next argument when it looks
  // like an option, as in "-n -a". An optional value must be attached, so "--color never" leaves
  // "never" as an operand.
  expectAll(
      {
          {{}, ""},
          {{"-n5"}, "--lines=5"},
          {{"-n", "5"}, "--lines=5"},
          {{"--lines=5"}, "--lines=5"},
          {{"--lines", "5"}, "--lines=5"},
          {{"--lin=5"}, "--lines=5"},
          {{"-an5"}, "--all --lines=5"},
          {{"-and"}, "--all --lines=d"},
          {{"-a", "-n", "1", "-n2"}, "--all --lines=1 --lines=2"},
          {{"--journal"}, "--journal"},
          {{"--journal-d", "x"}, "--journal-dir=x"},
          {{"--utc", "-h"}, "--utc --help"},
          {{"-n", "-a"}, "--lines=-a"},
          {{"--lines", "--all"}, "--lines=--all"},
          {{"--lines="}, "--lines="},
          {{"-c"}, "--color"},
          {{"-calways"}, "--color=always"},
          {{"--color=never"}, "--color=never"},
          {{"--color", "never"}, "--color | never"},
      },
      Operands::kAnywhere);
}

TEST(OptionParserTest, AShortOptionsAttachedValueLosesOneLeadingEqualsSign) {
  // Only the attached short form drops a sign: "-d==x" has the value "=x", printed as
  // "--directory==x". A value in its own argument is kept whole, and in the long form the first
  // "=" is the separator.
  expectAll(
      {
          {{"-d=/var/log/vek"}, "--directory=/var/log/vek"},
          {{"-ad=x"}, "--all --directory=x"},
          {{"-d==x"}, "--directory==x"},
          {{"-d="}, "--directory="},
          {{"-d", "=x"}, "--directory==x"},
          {{"--directory==x"}, "--directory==x"},
          {{"--directory", "=x"}, "--directory==x"},
          {{"-c=auto"}, "--color=auto"},
      },
      Operands::kAnywhere);
}

TEST(OptionParserTest, OperandsStandWhereTheProgramAllows) {
  const std::vector<std::string> mixed = {"x", "-a", "y", "-n", "3", "z"};
  // Options are collected from between the operands, which keep their own order. "--" ends the
  // options and is dropped, while a lone "-" is an operand.
  expectAll(
      {
          {mixed, "--all --lines=3 | x y z"},
          {{"-a", "--", "-n", "5"}, "--all | -n 5"},
          {{"-", "-a"}, "--all | -"},
          {{"Sender=kernel", "+", "Sender=cron", "--utc"}, "--utc | Sender=kernel + Sender=cron"},
      },
      Operands::kAnywhere);
  // Here the first operand ends the options, so the same mixed arguments yield no option at all
  // and "-a" and "-n" stay operands. This suits a command line whose tail belongs to something
  // else.
  expectAll(
      {
          {mixed, " | x -a y -n 3 z"},
          {{"-a", "disk", "-n", "5"}, "--all | disk -n 5"},
          {{"-a", "--", "-n"}, "--all | -n"},
      },
      Operands::kAfterOptions);
}

TEST(OptionParserTest, HelpAndVersionEndTheParsing) {
  // Nothing after help or version is examined: "--bogus" raises no error, "x" is not kept as an
  // operand, and the "-n" after "--version" is not missed for its value. Options before it are
  // still returned.
  expectAll(
      {
          {{"-a", "--help", "--bogus", "x"}, "--all --help"},
          {{"--version", "-n"}, "--version"},
          {{"--vers"}, "--version"},
          {{"-h", "--version"}, "--help"},
      },
      Operands::kAnywhere);
}

TEST(OptionParserTest, EachMistakeHasItsMessage) {
  // A message about a missing value names the option in the form used, "-n" or "--lines", with an
  // abbreviation such as "--lin" written out. An unknown long option is named without its "=1".
  // The ":" case matters because getopt's option string uses that character to mark values.
  expectAll(
      {
          {{"--bogus"}, "error: unknown option '--bogus'"},
          {{"--bogus=1"}, "error: unknown option '--bogus'"},
          {{"-x"}, "error: unknown option '-x'"},
          {{"-ax"}, "error: unknown option '-x'"},
          {{"-xa"}, "error: unknown option '-x'"},
          {{"--lines=5", "-qa"}, "error: unknown option '-q'"},
          {{"-:"}, "error: unknown option '-:'"},
          {{"--jour"}, "error: ambiguous option '--jour' (--journal, --journal-dir)"},
          {{"-n"}, "error: option -n needs a value"},
          {{"-an"}, "error: option -n needs a value"},
          {{"--all", "-n"}, "error: option -n needs a value"},
          {{"--lines"}, "error: option --lines needs a value"},
          {{"-n", "1", "--lin"}, "error: option --lines needs a value"},
          {{"--all=1"}, "error: option --all takes no value"},
          {{"--utc=yes"}, "error: option --utc takes no value"},
          {{"--help=1"}, "error: option --help takes no value"},
          {{"-a", "x", "--bogus"}, "error: unknown option '--bogus'"},
      },
      Operands::kAnywhere);
}

TEST(OptionParserTest, HostileBytesInAnOptionAreShownEscaped) {
  // Each byte outside printable ASCII is escaped by itself, so a two-byte UTF-8 letter shows as
  // two escapes. The name is cut at "=" first, which is why "=1" is missing from the newline case.
  expectAll(
      {
          {{"-\x1b"}, "error: unknown option '-\\x1B'"},
          {{"--\x1b[2J"}, "error: unknown option '--\\x1B[2J'"},
          {{"--a\nb=1"}, "error: unknown option '--a\\x0Ab'"},
          {{"-\xff"}, "error: unknown option '-\\xFF'"},
          {{"--\xc3\xa9t\xc3\xa9"}, "error: unknown option '--\\xC3\\xA9t\\xC3\\xA9'"},
      },
      Operands::kAnywhere);
}

TEST(OptionParserTest, EachParseStartsAfresh) {
  // An error in the middle of a bundle leaves getopt_long's state within that argument.
  EXPECT_EQ(shown({"-xa"}, Operands::kAnywhere), "error: unknown option '-x'");
  // This must directly follow the failed "-xa": a parser still inside that bundle would misread
  // it. The last two calls repeat one argument list to show that the operand rule of one parse
  // does not carry into the next.
  EXPECT_EQ(shown({"-a"}, Operands::kAnywhere), "--all");
  EXPECT_EQ(shown({"x", "-a"}, Operands::kAfterOptions), " | x -a");
  EXPECT_EQ(shown({"x", "-a"}, Operands::kAnywhere), "--all | x");
}

}  // namespace
}  // namespace qz::cli
