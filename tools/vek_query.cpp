// vek-query: prints the newest messages of a native store (-d DIR), of the system journal
// (--journal), of the journal files in a directory (--journal-dir DIR) or, given none of
// these, of the default store; newest last, one line each:
// "date sender[pid]: message", or every field in the escaped line form (-a), which vek-log
// --stdin reads back. Terms KEY=VALUE select messages; "+" starts another alternative.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/options/option_help.h"
#include "platform/options/option_parser.h"
#include "platform/options/version_line.h"
#include "platform/options/visible_text.h"
#include "platform/vek/default_store.h"
#include "platform/vek/field_text.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/native_store.h"
#include "platform/vek/vek_handle.h"

namespace {

namespace cli = qz::cli;

constexpr std::uint64_t kDefaultCount = 10;
constexpr std::uint64_t kBatchSize = 1000;

enum class Source { kDefault, kNative, kSystemJournal, kJournalDirectory };

enum class Action { kRun, kHelp, kVersion };

struct Options {
  Action action = Action::kRun;
  Source source = Source::kDefault;
  std::string directory;
  std::uint64_t count = kDefaultCount;  // 0: every message
  bool allFields = false;
  bool utc = false;
  std::vector<std::vector<vek::Field>> alternatives;
};

// The bytes of a path, a field or a term are the caller's: shown escaped, never raw.
int fail(const std::string& why) {
  const std::string line = "vek-query: " + cli::visibleText(why) + "\n";
  std::fputs(line.c_str(), stderr);
  return 1;
}

int usage(const std::string& why) {
  const std::string line = cli::usageErrorLine("vek-query", why);
  std::fputs(line.c_str(), stderr);
  return 2;
}

enum OptionId { kDirectory, kJournal, kJournalDirectory, kLines, kAllFields, kUtc };

constexpr cli::Option kOptions[] = {
    {kDirectory, 'd', "directory", cli::Value::kRequired, "DIR", "read the native store in DIR"},
    {kJournal, '\0', "journal", cli::Value::kNone, "", "read the system journal"},
    {kJournalDirectory, '\0', "journal-dir", cli::Value::kRequired, "DIR",
     "read the journal files in DIR and its machine folders"},
    {kLines, 'n', "lines", cli::Value::kRequired, "N",
     "print the newest N messages (default 10; 0: all of them)"},
    {kAllFields, 'a', "all-fields", cli::Value::kNone, "",
     "print every field, in the line form vek-log --stdin reads"},
    {kUtc, '\0', "utc", cli::Value::kNone, "", "show dates in UTC instead of local time"},
    cli::kHelpOption,
    cli::kVersionOption,
};

constexpr cli::ProgramHelp kHelp = {
    "vek-query",
    "[OPTION]... [KEY=VALUE... [+ KEY=VALUE...]...]",
    "Prints the newest messages of a log store, newest last, one line each.\n"
    "Without -d, --journal or --journal-dir, reads the default store.",
    "A message is shown when it has every KEY=VALUE term of one group; \"+\" starts\n"
    "another group. Without terms, every message is shown.",
};

std::optional<std::uint64_t> parseCount(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 18) {
    return std::nullopt;
  }
  return std::strtoull(text.c_str(), nullptr, 10);
}

// Applies one option to the options; the usage error when it cannot be.
std::optional<std::string> apply(const cli::GivenOption& given, Options& options) {
  const int id = given.id();
  const bool namesStore = id == kDirectory || id == kJournal || id == kJournalDirectory;
  if (namesStore && options.source != Source::kDefault) return "more than one store named";
  switch (id) {
    case kDirectory:
      options.source = Source::kNative;
      options.directory = *given.value;
      break;
    case kJournal:
      options.source = Source::kSystemJournal;
      break;
    case kJournalDirectory:
      options.source = Source::kJournalDirectory;
      options.directory = *given.value;
      break;
    case kLines: {
      const std::optional<std::uint64_t> count = parseCount(*given.value);
      if (!count) return "bad count \"" + cli::visibleText(*given.value) + "\"";
      options.count = *count;
      break;
    }
    case kAllFields:
      options.allFields = true;
      break;
    case kUtc:
      options.utc = true;
      break;
    case cli::kHelpId:
      options.action = Action::kHelp;
      break;
    case cli::kVersionId:
      options.action = Action::kVersion;
      break;
  }
  return std::nullopt;
}

// The groups of terms among the operands.
std::optional<std::string> parseTerms(const std::vector<std::string>& operands, Options& options) {
  options.alternatives.emplace_back();
  for (const std::string& arg : operands) {
    if (arg == "+") {
      if (options.alternatives.back().empty()) return "\"+\" needs terms on both sides";
      options.alternatives.emplace_back();
      continue;
    }
    std::string error;
    std::optional<vek::Field> term = vek::parsePlainField(arg, &error);
    if (!term) return "bad term: " + cli::visibleText(error);
    options.alternatives.back().push_back(std::move(*term));
  }
  if (options.alternatives.size() > 1 && options.alternatives.back().empty()) {
    return "\"+\" needs terms on both sides";
  }
  if (options.alternatives.back().empty()) options.alternatives.clear();
  return std::nullopt;
}

std::optional<std::string> parseOptions(int argc, char** argv, Options& options) {
  auto parsed = cli::parseArguments(kOptions, std::vector<std::string>(argv + 1, argv + argc),
                                    cli::Operands::kAnywhere);
  if (auto* error = std::get_if<cli::ArgumentError>(&parsed)) return error->message;
  const cli::ParsedArguments& given = std::get<cli::ParsedArguments>(parsed);
  for (const cli::GivenOption& option : given.options) {
    if (std::optional<std::string> error = apply(option, options)) return error;
  }
  if (options.action != Action::kRun) return std::nullopt;
  return parseTerms(given.operands, options);
}

// The query list of the alternatives; NULL (every message) when there is none.
vek::Handle queryListOf(const Options& options) {
  if (options.alternatives.empty()) return vek::Handle();
  vek::Handle list(vek_new(VEK_KIND_QUERY_LIST));
  for (const std::vector<vek::Field>& terms : options.alternatives) {
    vek::Handle query(vek_new(VEK_KIND_QUERY));
    for (const auto& [key, value] : terms) {
      vek_set_query(query.get(), key.c_str(), value.c_str(), VEK_OP_EQUAL);
    }
    vek_append(list.get(), query.get());
  }
  return list;
}

std::string dateText(const char* time, bool utc) {
  if (time == nullptr) return "-";
  const std::time_t seconds = static_cast<std::time_t>(std::strtoll(time, nullptr, 10));
  std::tm parts{};
  if ((utc ? gmtime_r(&seconds, &parts) : localtime_r(&seconds, &parts)) == nullptr) return "-";
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return std::string(text, n);
}

std::string shortLine(vek_object* message, bool utc) {
  const char* sender = vek_get(message, "Sender");
  const char* pid = vek_get(message, "PID");
  const char* text = vek_get(message, "Message");
  std::string line = dateText(vek_get(message, "Time"), utc) + " " + (sender ? sender : "");
  if (pid != nullptr) line = line + "[" + pid + "]";
  return line + ": " + (text ? text : "");
}

std::string fieldsLine(vek_object* message) {
  vek::Message fields;
  for (std::uint32_t n = 0; const char* key = vek_key(message, n); ++n) {
    fields.emplace_back(key, vek_value(message, n));
  }
  return vek::formatMessageLine(fields);
}

vek_object* openStore(const Options& options, std::string* error) {
  switch (options.source) {
    case Source::kNative:
      return vek::openNativeStore(options.directory, error);
    case Source::kSystemJournal:
      return vek::openSystemJournal(error);
    case Source::kJournalDirectory:
      return vek::openJournalDirectory(options.directory, error);
    case Source::kDefault:
      break;
  }
  return vek::openDefaultStoreAt(vek::DefaultStorePlaces{}, error);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (std::optional<std::string> problem = parseOptions(argc, argv, options)) {
    return usage(*problem);
  }
  if (options.action != Action::kRun) {
    const std::string text = options.action == Action::kHelp ? cli::helpText(kHelp, kOptions)
                                                             : cli::versionLine("vek-query");
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) != 0 || std::ferror(stdout) ? fail("cannot write the output") : 0;
  }
  std::string error;
  vek::Handle store(openStore(options, &error));
  if (!store) return fail(error);
  const vek::Handle queries = queryListOf(options);
  if (!options.alternatives.empty() && !queries) return fail("cannot make the query");

  std::vector<std::string> newestFirst;
  std::uint64_t resume = VEK_START_NEWEST;
  while (options.count == 0 || newestFirst.size() < options.count) {
    const std::uint64_t wanted =
        options.count == 0 ? kBatchSize : std::min(kBatchSize, options.count - newestFirst.size());
    vek::Handle response(vek_match(store.get(), queries.get(), &resume, resume, wanted, 0, -1));
    if (!response) break;
    while (vek_object* message = vek_next(response.get())) {
      newestFirst.push_back(options.allFields ? fieldsLine(message)
                                              : shortLine(message, options.utc));
    }
  }
  for (auto line = newestFirst.rbegin(); line != newestFirst.rend(); ++line) {
    std::fwrite(line->data(), 1, line->size(), stdout);
    std::fputc('\n', stdout);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail("cannot write the output");
  return 0;
}
