// The options of qzreport, read from its arguments. Parsing is a pure function, so every
// accepted and rejected form can be checked without running the program.
//
//   qzreport [--format text|json|html|ndjson] [--output FILE] [--plugin PATH] [--redact]
//            [--redact-map FILE] [--from-json FILE] [--no-findings | [--findings-dir DIR]
//            [--findings-only ID,...] [--findings-skip ID,...]] [--catalogue standard|linux]
//            [--sources DIR] [--since DATE] [--until DATE] [--utc] [--boot[=BOOT]]
//            [--priority LEVEL] [--only KEYS] [--skip KEYS] [--iso-dates] [--list-items]
//            [--coverage]
//            [--help] [--version]
//   qzreport --index DIR
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qz {

enum class ReportFormat { kText, kJson, kHtml, kNdjson };

struct CommandLineOptions {
  ReportFormat format = ReportFormat::kText;
  std::optional<std::string> outputPath;  // standard output when absent
  std::optional<std::string> pluginPath;  // the default module locations when absent
  bool showHelp = false;
  bool showVersion = false;
  bool redact = false;                        // replace the machine's names and secrets
  std::optional<std::string> redactMapPath;   // where the mapping goes; implies redact
  std::optional<std::string> fromJsonPath;    // render this saved JSON report, run no module
  std::optional<std::string> indexDirectory;  // write the fleet index of this folder instead
  // "standard" or "linux"; when absent, the module walks its own default.
  std::optional<std::string> catalogue = std::nullopt;
  // More site sources (needs catalogue "linux").
  std::optional<std::string> sourcesDirectory = std::nullopt;
  bool findings = true;  // count known failures in the items' lines
  // The site's rules; the default folder when absent.
  std::optional<std::string> findingsDirectory{};
  std::vector<std::string> findingsOnly{};  // rule ids to keep; every rule when empty
  std::vector<std::string> findingsSkip{};  // rule ids to leave out
  bool redactDryRun = false;                // list what would be replaced instead of the report
  bool redactShowValues = false;            // and show the originals with their stand-ins
  std::optional<std::string> redactConfigPath = {};  // the site's words: a file or a drop-in folder
  std::vector<std::string> redactWords = {};         // more words to hide
  std::optional<std::string> redactPattern = {};     // a pattern to hide
  std::vector<std::string> redactDomains = {};       // more domains of the site's own
  std::vector<std::string> redactAllow = {};         // words never to replace
  // Narrowing the store items: dates as given (read with the clock when the run begins; the
  // form is checked here), a boot choice (0, -N, N or an ID), a level 0 to 7.
  std::optional<std::string> since = {};
  std::optional<std::string> until = {};
  bool utc = false;  // dates read and written in UTC
  std::optional<std::string> boot = {};
  std::optional<int> priority = {};
  // The entries walked, by name key (checked against the module's catalogue when it runs).
  std::optional<std::vector<std::string>> only = {};
  std::vector<std::string> skip = {};
  bool isoDates = false;   // the store items' dates as ISO 8601
  bool listItems = false;  // print the catalogue's name keys instead of a report
  bool coverage = false;   // say in the header what each item covers

  // Whether an option narrows or chooses what the module reads.
  bool narrows() const {
    return since || until || boot || priority || only || !skip.empty() || isoDates;
  }

  friend bool operator==(const CommandLineOptions&, const CommandLineOptions&) = default;
};

struct CommandLineError {
  std::string message;  // one line, without the program's name
};

// `arguments` excludes the program's name. Options follow the syntax all the programs share
// ("--name value", "--name=value", an unambiguous prefix of the name); each may be given
// once. "--help" and "--version" end the parsing where they stand.
std::variant<CommandLineOptions, CommandLineError> parseCommandLine(
    const std::vector<std::string>& arguments);

std::string usageText(std::string_view programName);

}  // namespace qz
