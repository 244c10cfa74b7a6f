// qzreport's table of options, and what each one given does to the options of the run.
#include "host/program/command_line.h"

#include <algorithm>

#include "base/options/boot_choice_form.h"
#include "base/options/date_argument.h"
#include "base/options/option_help.h"
#include "base/options/option_parser.h"
#include "base/options/priority_names.h"
#include "base/options/visible_text.h"

namespace qz {
namespace {

// Turns the program's arguments into a CommandLineOptions or one error message, and builds the
// help text from the same table. These ids tie the parts together: a row of kOptions carries one,
// the parser hands it back with each option given, and apply() switches on it to store the value.
// parseCommandLine() runs that loop first and then compares options with each other, since a
// conflict can only be judged once all are read. An id must differ from cli::kHelpId and
// cli::kVersionId, which share the same id space and end the loop early.
enum OptionId {
  kFormat,
  kOutput,
  kPlugin,
  kRedact,
  kRedactMap,
  kNoFindings,
  kFindingsDir,
  kFindingsOnly,
  kFindingsSkip,
  kFromJson,
  kIndex,
  kRedactDryRun,
  kRedactConfig,
  kRedactWords,
  kRedactPattern,
  kRedactDomains,
  kRedactAllow,
  kCatalogue,
  kSources,
  kSince,
  kUntil,
  kUtc,
  kBoot,
  kPriority,
  kOnly,
  kSkip,
  kIsoDates,
  kListItems,
  kCoverage,
};

// Rows are matched by the id in their first field, not by position, so their order may differ from
// the enum's. A new option needs an id, a row here and a case in apply(). One declared kNone must
// be handled there before the check for a non-empty value, or it would be refused for lacking one;
// one with a value but no case would be accepted and ignored.
constexpr cli::Option kOptions[] = {
    {kFormat, '\0', "format", cli::Value::kRequired, "text|json|html|ndjson",
     "text (the default): the header, a summary and one\n"
     "section per log item; json: the header and the whole\n"
     "report as one JSON object; html: one self-contained\n"
     "page with a filter, to open in a browser; ndjson: one\n"
     "JSON object per item and line, with the host and time"},
    {kOutput, '\0', "output", cli::Value::kRequired, "FILE",
     "write the report to FILE (replaced only once complete)\n"
     "instead of standard output"},
    {kPlugin, '\0', "plugin", cli::Value::kRequired, "PATH",
     "load the reporter module at PATH instead of the one\n"
     "beside this program or in its install location"},
    {kRedact, '\0', "redact", cli::Value::kNone, "",
     "replace the machine's addresses, host and domain names,\n"
     "its people's names, mail addresses and secrets with\n"
     "stand-ins, the same original always by the same one"},
    {kRedactMap, '\0', "redact-map", cli::Value::kRequired, "FILE",
     "also write which original each stand-in replaces to\n"
     "FILE, a new file only its owner can read (implies\n"
     "--redact; FILE must not exist)"},
    {kRedactDryRun, '\0', "redact-dry-run", cli::Value::kOptional, "values",
     "write what --redact would replace instead of the\n"
     "report: per category the count and the first places;\n"
     "=values also shows each original and its stand-in"},
    {kRedactConfig, '\0', "redact-config", cli::Value::kRequired, "PATH",
     "also read the site's words to hide from PATH, a TOML\n"
     "file or a directory of *.conf files (besides\n"
     "/etc/qzlogs/redaction.d; implies --redact)"},
    {kRedactWords, '\0', "redact-words", cli::Value::kRequired, "W1,W2",
     "also hide these words (implies --redact)"},
    {kRedactPattern, '\0', "redact-pattern", cli::Value::kRequired, "RE",
     "also hide what this RE2 pattern matches (implies\n"
     "--redact)"},
    {kRedactDomains, '\0', "redact-domains", cli::Value::kRequired, "D1,D2",
     "also hide these domains and the names in them, as the\n"
     "machine's own (implies --redact)"},
    {kRedactAllow, '\0', "redact-allow", cli::Value::kRequired, "W1,W2",
     "never replace these words (implies --redact)"},
    {kFromJson, '\0', "from-json", cli::Value::kRequired, "FILE",
     "run no module: write the report saved in FILE (the\n"
     "json format) in the format asked for, as it was made"},
    {kIndex, '\0', "index", cli::Value::kRequired, "DIR",
     "write the fleet index of the JSON reports in DIR and\n"
     "in the folders directly inside it: DIR/index.html,\n"
     "DIR/index.json, and a page beside each report"},
    {kCatalogue, '\0', "catalogue", cli::Value::kRequired, "standard|linux",
     "the sources to walk: standard (the default), or linux:\n"
     "this Linux machine's journal, kernel messages, failed\n"
     "units, log files, crash reports and site sources"},
    {kSources, '\0', "sources", cli::Value::kRequired, "DIR",
     "also read site sources from DIR/*.conf after those in\n"
     "/etc/qzlogs/sources.d (needs --catalogue linux)"},
    {kSince, '\0', "since", cli::Value::kRequired, "DATE",
     "only store messages of DATE or later (YYYY-MM-DD\n"
     "[HH:MM[:SS]], HH:MM[:SS], today, yesterday, now, or\n"
     "an offset such as -1h or +15min), in local time"},
    {kUntil, '\0', "until", cli::Value::kRequired, "DATE",
     "only store messages of DATE or earlier"},
    {kUtc, '\0', "utc", cli::Value::kNone, "",
     "read --since and --until, and write --iso-dates, in UTC"},
    {kBoot, '\0', "boot", cli::Value::kOptional, "BOOT",
     "only store messages of one boot of the journal: 0 (the\n"
     "default) the newest, -N the N-th before it, N the N-th\n"
     "from the oldest, or a boot ID"},
    {kPriority, '\0', "priority", cli::Value::kRequired, "LEVEL",
     "only store messages of LEVEL or more urgent (emerg,\n"
     "alert, crit, err, warning, notice, info, debug, or 0\n"
     "to 7)"},
    {kOnly, '\0', "only", cli::Value::kRequired, "KEYS",
     "only the items of these name keys (commas between\n"
     "them; --list-items lists them)"},
    {kSkip, '\0', "skip", cli::Value::kRequired, "KEYS", "every item but those of these name keys"},
    {kIsoDates, '\0', "iso-dates", cli::Value::kNone, "",
     "write the store items' dates as ISO 8601 with the\n"
     "offset (2026-12-22T16:46:37+01:00), or in UTC with --utc"},
    {kCoverage, '\0', "coverage", cli::Value::kNone, "",
     "say in the header what each item covers: the span of\n"
     "its messages and how many were left out, or the bytes\n"
     "of a file it shows (with any narrowing option too)"},
    {kListItems, '\0', "list-items", cli::Value::kNone, "",
     "print the name keys of the module's items, one a line,\n"
     "and exit"},
    {kNoFindings, '\0', "no-findings", cli::Value::kNone, "",
     "leave out the findings: the known failures (kernel\n"
     "panics, out-of-memory kills, disk errors...) counted\n"
     "from the items' lines and linked to them"},
    {kFindingsDir, '\0', "findings-dir", cli::Value::kRequired, "DIR",
     "read the site's findings rules from DIR/*.conf instead\n"
     "of /etc/qzlogs/findings.d"},
    {kFindingsOnly, '\0', "findings-only", cli::Value::kRequired, "ID,...",
     "use only the findings rules with these ids"},
    {kFindingsSkip, '\0', "findings-skip", cli::Value::kRequired, "ID,...",
     "leave out the findings rules with these ids"},
    cli::kHelpOption,
    cli::kVersionOption,
};

// The match is exact and case-sensitive, so "JSON" gives nullopt. A new format must also be added
// to the help row, the usage text and the error message in apply(), which spell the names out
// separately.
std::optional<ReportFormat> formatNamed(std::string_view name) {
  if (name == "text") return ReportFormat::kText;
  if (name == "json") return ReportFormat::kJson;
  if (name == "html") return ReportFormat::kHtml;
  if (name == "ndjson") return ReportFormat::kNdjson;
  return std::nullopt;
}

// "a,b,c" as its ids; nothing when one of them is empty.
std::optional<std::vector<std::string>> ruleIds(const std::string& list) {
  // For "a,b" the first comma is at 1, so "a" is stored and begin becomes 2; the next search finds
  // none, "b" is stored and the list is returned. "a,,b", ",a" and "a," all give nothing, because
  // at some point the comma or the end sits exactly at begin.
  std::vector<std::string> ids;
  for (std::size_t begin = 0;;) {
    // find() returns npos, the largest size_t, when no comma is left; min() turns that into the
    // end of the list, so the last id is cut like the others.
    const std::size_t comma = std::min(list.find(',', begin), list.size());
    if (comma == begin) return std::nullopt;
    ids.push_back(list.substr(begin, comma - begin));
    // The loop has no condition of its own: it ends here, after the last id, or above at an empty
    // one.
    if (comma == list.size()) return ids;
    begin = comma + 1;
  }
}

// Stores one option's value; an error message when the value is not acceptable.
std::optional<std::string> apply(const cli::GivenOption& given, CommandLineOptions& options) {
  // The order of the blocks below matters: options without a value come first, then the two whose
  // value is optional, and only then the check that refuses an empty value for the rest. The
  // caller drops `options` when an error comes back, so a partly stored state does no harm.
  const std::string name = cli::optionName(*given.option);
  if (given.id() == kRedact) {
    options.redact = true;
    return std::nullopt;
  }
  if (given.id() == kNoFindings) {
    options.findings = false;
    return std::nullopt;
  }
  // Ids not listed here leave through default and are handled further down.
  switch (given.id()) {
    case kUtc:
      options.utc = true;
      return std::nullopt;
    case kIsoDates:
      options.isoDates = true;
      return std::nullopt;
    case kListItems:
      options.listItems = true;
      return std::nullopt;
    case kCoverage:
      options.coverage = true;
      return std::nullopt;
    case kBoot:
      // Without a value, the newest boot.
      options.boot = given.value.value_or("0");
      // Only the form is checked, since the journal is not read while parsing. A bare --boot has
      // become "0" by now and takes the same path as --boot=0.
      if (!cli::isBootChoice(*options.boot)) {
        return "bad boot " + cli::quotedText(*options.boot) +
               " (expected 0, -N, N or a boot ID of 32 hex digits)";
      }
      return std::nullopt;
    default:
      break;
  }
  // This must stay above the check for a non-empty value, as the option is complete without one.
  // It turns on redact too, so the later conflict with --from-json covers it.
  if (given.id() == kRedactDryRun) {
    options.redact = options.redactDryRun = true;
    if (!given.value) return std::nullopt;
    if (*given.value != "values") {
      return "option " + name + " takes no value but 'values' (got " +
             cli::quotedText(*given.value) + ")";
    }
    options.redactShowValues = true;
    return std::nullopt;
  }
  // A missing value and an empty one are treated alike. Past this check `value` holds at least one
  // character, which the cases below rely on: no path, pattern or date is ever stored empty.
  const std::string value = given.value.value_or("");
  if (value.empty()) return "option " + name + " needs a non-empty value";
  switch (given.id()) {
    // The braces give `format` its own scope; without them the later case labels would jump over
    // its initialization, which does not compile.
    case kFormat: {
      const std::optional<ReportFormat> format = formatNamed(value);
      if (!format)
        return "unknown format " + cli::quotedText(value) +
               " (expected text, json, html or ndjson)";
      options.format = *format;
      return std::nullopt;
    }
    case kOutput:
      options.outputPath = value;
      return std::nullopt;
    case kPlugin:
      options.pluginPath = value;
      return std::nullopt;
    case kRedactMap:
      options.redactMapPath = value;
      options.redact = true;
      return std::nullopt;
    // Conflicts with other options are not looked for here, because those may still follow on the
    // command line; parseCommandLine() checks them after the loop.
    case kFromJson:
      options.fromJsonPath = value;
      return std::nullopt;
    case kIndex:
      options.indexDirectory = value;
      return std::nullopt;
    case kCatalogue:
      if (value != "standard" && value != "linux") {
        return "unknown catalogue " + cli::quotedText(value) + " (expected standard or linux)";
      }
      options.catalogue = value;
      return std::nullopt;
    case kSources:
      options.sourcesDirectory = value;
      return std::nullopt;
    case kFindingsDir:
      options.findingsDirectory = value;
      return std::nullopt;
    // Both options share one syntax and differ only in the list they fill. The assignment replaces
    // that list whole.
    case kFindingsOnly:
    case kFindingsSkip: {
      std::optional<std::vector<std::string>> ids = ruleIds(value);
      if (!ids) return "option " + name + " needs rule ids separated by commas";
      (given.id() == kFindingsOnly ? options.findingsOnly : options.findingsSkip) = *ids;
      return std::nullopt;
    }
    case kRedactConfig:
      options.redactConfigPath = value;
      options.redact = true;
      return std::nullopt;
    // The pattern is kept as text and not compiled here, so accepting it says nothing about
    // whether it is valid.
    case kRedactPattern:
      options.redactPattern = value;
      options.redact = true;
      return std::nullopt;
    case kRedactWords:
    case kRedactDomains:
    case kRedactAllow: {
      // A reference, so that the words pushed below land in the options themselves and not in a
      // copy.
      std::vector<std::string>& list = given.id() == kRedactWords     ? options.redactWords
                                       : given.id() == kRedactDomains ? options.redactDomains
                                                                      : options.redactAllow;
      // Unlike ruleIds(), empty pieces are skipped: "a,,b" stores "a" and "b". With no comma left,
      // `comma` is the size, here 4, so `at` becomes 5 and the loop ends.
      for (std::size_t at = 0; at <= value.size();) {
        const std::size_t comma = std::min(value.find(',', at), value.size());
        if (comma > at) list.push_back(value.substr(at, comma - at));
        at = comma + 1;
      }
      // The list was empty before, as an option is accepted once only, so empty now means the
      // value held nothing but commas.
      if (list.empty()) return "option " + name + " needs at least one word";
      options.redact = true;
      return std::nullopt;
    }
    // Stored as typed: --utc may come later and is needed to check the date, which happens after
    // the loop.
    case kSince:
      options.since = value;
      return std::nullopt;
    case kUntil:
      options.until = value;
      return std::nullopt;
    case kPriority:
      options.priority = cli::levelNumber(value);
      // This asks whether a level was found, not whether it is zero, so level 0, the most urgent,
      // is accepted.
      if (!options.priority) {
        return "bad level " + cli::quotedText(value) +
               " (expected emerg, alert, crit, err, warning, notice, info, debug or 0 to 7)";
      }
      return std::nullopt;
    case kOnly:
    case kSkip: {
      // Name keys follow the same comma rule as rule ids, so "a,,b" is refused here too. `only` is
      // optional and emplace() creates its list first; left absent, it means no choice was made,
      // which narrows() tests.
      std::optional<std::vector<std::string>> keys = ruleIds(value);
      if (!keys) return "option " + name + " needs name keys separated by commas";
      (given.id() == kOnly ? options.only.emplace() : options.skip) = *keys;
      return std::nullopt;
    }
    case kRedactDryRun:
      return std::nullopt;
    default:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The first problem found is the one reported: the parser's own, then those of single options in
// the order given, then a stray operand, then conflicts between options.
std::variant<CommandLineOptions, CommandLineError> parseCommandLine(
    const std::vector<std::string>& arguments) {
  auto parsed = cli::parseArguments(kOptions, cli::withBootValuesJoined(arguments, '\0'),
                                    cli::Operands::kAnywhere);
  if (auto* error = std::get_if<cli::ArgumentError>(&parsed)) {
    return CommandLineError{error->message};
  }
  // A reference into `parsed`, which therefore has to outlive the loop and the operand check.
  const cli::ParsedArguments& given = std::get<cli::ParsedArguments>(parsed);
  CommandLineOptions options;
  std::vector<int> seen;
  for (const cli::GivenOption& option : given.options) {
    // Returns at once, so later options, operands and the conflict checks are not looked at. An
    // error in an option before it still wins: "--format bad --help" reports the format.
    if (option.id() == cli::kHelpId || option.id() == cli::kVersionId) {
      options.showHelp = option.id() == cli::kHelpId;
      options.showVersion = option.id() == cli::kVersionId;
      return options;
    }
    // Checked before apply(), so a second value never overwrites or extends the first.
    if (std::find(seen.begin(), seen.end(), option.id()) != seen.end()) {
      return CommandLineError{"option " + cli::optionName(*option.option) +
                              " given more than once"};
    }
    seen.push_back(option.id());
    if (std::optional<std::string> error = apply(option, options)) return CommandLineError{*error};
  }
  if (!given.operands.empty()) {
    return CommandLineError{"unexpected argument " + cli::quotedText(given.operands.front())};
  }
  // The index reads reports and runs no module: nothing else applies to it.
  if (options.indexDirectory && seen.size() > 1) {
    // `seen` already holds --index itself, so a size above 1 means something else was given as
    // well.
    return CommandLineError{"option --index takes no other option"};
  }
  // The map and the report are two files: one name for both would leave only the report.
  if (options.redactMapPath && options.outputPath &&
      *options.redactMapPath == *options.outputPath) {
    return CommandLineError{"options --redact-map and --output name one file"};
  }
  if (options.redactDryRun && options.redactMapPath) {
    return CommandLineError{
        "option --redact-dry-run writes no mapping: --redact-map cannot be given"};
  }
  // The form of the dates, once --utc is known; what they name is read when the run begins.
  for (const auto& [text, name] :
       {std::pair{&options.since, "--since"}, std::pair{&options.until, "--until"}}) {
    // `text` points to the optional: *text asks whether the date was given, **text is its string.
    // The parsed result is only tested and then dropped; the options keep the text.
    if (*text && !cli::parseDateArgument(**text, 0, options.utc)) {
      return CommandLineError{"bad date " + cli::quotedText(**text) + " for " + name};
    }
  }
  // narrows() is also true for --iso-dates, which changes how the module's dates are written and
  // so cannot act on a saved report.
  if (options.fromJsonPath && (options.narrows() || options.listItems)) {
    return CommandLineError{"option --from-json cannot be given with options for the module"};
  }
  // A saved report was made (and redacted or not) on its own machine.
  if (options.fromJsonPath && (options.pluginPath || options.redact || options.catalogue)) {
    // The leading std::string is needed, as two C strings cannot be joined with +. If several of
    // these options are given, only the first in this order is named.
    return CommandLineError{std::string("option --from-json cannot be given with ") +
                            (options.pluginPath ? "--plugin"
                             : options.redact   ? "--redact or --redact-map"
                                                : "--catalogue")};
  }
  // An absent catalogue compares unequal to "linux", so --sources alone is refused just like
  // --sources with "standard".
  if (options.sourcesDirectory && options.catalogue != "linux") {
    return CommandLineError{"option --sources needs --catalogue linux"};
  }
  // Being after the loop, this holds whichever side of --no-findings the other option stands on.
  if (!options.findings && (options.findingsDirectory || !options.findingsOnly.empty() ||
                            !options.findingsSkip.empty())) {
    return CommandLineError{"option --no-findings cannot be given with another findings option"};
  }
  return options;
}

std::string usageText(std::string_view programName) {
  // The fields are filled by position, so their order must follow cli::ProgramHelp. The usage
  // forms are written by hand and need an edit when an option changes, while the option list comes
  // from kOptions.
  const cli::ProgramHelp help = {
      programName,
      "[--format text|json|html|ndjson] [--output FILE] [--plugin PATH] [--redact] "
      "[--redact-map FILE] [--no-findings | [--findings-dir DIR] [--findings-only ID,...] "
      "[--findings-skip ID,...]] [--catalogue standard|linux] [--sources DIR]\n"
      "--redact-dry-run[=values] [--redact-config PATH] [--redact-words W1,W2] "
      "[--redact-pattern RE] [--redact-domains D1,D2] [--redact-allow W1,W2]\n"
      "[--since DATE] [--until DATE] [--utc] [--boot[=BOOT]] [--priority LEVEL]\n"
      "[--only KEYS] [--skip KEYS] [--iso-dates] [--list-items] [--coverage]\n"
      "--from-json FILE [--format text|json|html|ndjson] [--output FILE]\n"
      "--index DIR",
      "Runs the logs reporter module once and writes its report; or writes a report\n"
      "saved as JSON again; or writes the fleet index of a folder of JSON reports.",
      "--since, --until, --boot and --priority narrow what the two system log items\n"
      "read; the items keep their size limits, filled from the messages asked for.",
  };
  return cli::helpText(help, kOptions);
}

}  // namespace qz
