// vek-query: prints the newest messages of a native store (-d DIR), of the system journal
// (--journal), of the journal files in a directory (--journal-dir DIR) or, given none of
// these, of the default store; newest last (or first, -r), one line each: "date
// sender[pid]: message", every field in the escaped line form (-o line), which vek-log
// --stdin reads back, or a JSON object (-o json). Terms KEY=VALUE select messages; "+"
// starts another alternative; -t, -p, -k, -S, -U and -b (a boot of the journal) narrow every
// alternative. -f goes on printing what is appended until SIGINT or SIGTERM. --list-boots
// prints the journal's boots instead, oldest first.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/errors/errno_text.h"
#include "base/errors/result.h"
#include "base/options/boot_choice_form.h"
#include "base/options/date_argument.h"
#include "base/options/option_help.h"
#include "base/options/option_parser.h"
#include "base/options/priority_names.h"
#include "base/options/visible_text.h"
#include "base/system/change_watch.h"
#include "base/text/visible_controls.h"
#include "platform/vek/boot_choice.h"
#include "platform/vek/default_store.h"
#include "platform/vek/field_text.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/journal_store_files.h"
#include "platform/vek/kernel_messages.h"
#include "platform/vek/native_store.h"
#include "platform/vek/store_format.h"
#include "platform/vek/vek_handle.h"
#include "tools/appended_messages.h"
#include "tools/message_json.h"
#include "tools/tool_command_line.h"
#include "tools/tool_voice.h"

namespace {

namespace cli = qz::cli;

constexpr std::uint64_t kDefaultCount = 10;
constexpr std::uint64_t kBatchSize = 1000;

enum class Source { kDefault, kNative, kSystemJournal, kJournalDirectory };

using vektools::Action;

enum class Output { kShort, kJson, kLine };

struct Options {
  Action action = Action::kRun;
  Source source = Source::kDefault;
  std::string directory;
  std::uint64_t count = kDefaultCount;  // 0: every message
  Output output = Output::kShort;
  bool utc = false;
  bool follow = false;
  bool reverse = false;
  bool kernel = false;
  std::optional<std::string> tag;
  std::optional<int> level;  // at or above it: this number or a lower one
  std::optional<std::string> sinceText, untilText;
  std::optional<std::int64_t> since, until;  // in seconds since 1970, both borders included
  std::optional<std::string> boot;           // the boot choice as given (0, -N, N or an ID)
  std::optional<std::string> bootId;         // the ID of the boot it names in the store
  bool listBoots = false;
  std::vector<std::vector<vek::Field>> alternatives;
};

// The bytes of a path, a field or a term are the caller's: shown escaped, never raw.
int fail(const std::string& why) { return vektools::failLine("vek-query", why); }

int usage(const std::string& why) { return vektools::usageLine("vek-query", why); }

enum OptionId {
  kDirectory,
  kJournal,
  kJournalDirectory,
  kLines,
  kAllFields,
  kOutput,
  kUtc,
  kFollow,
  kReverse,
  kSince,
  kUntil,
  kTag,
  kPriority,
  kKernel,
  kBoot,
  kListBoots,
};

constexpr cli::Option kOptions[] = {
    {kDirectory, 'd', "directory", cli::Value::kRequired, "DIR", "read the native store in DIR"},
    {kJournal, '\0', "journal", cli::Value::kNone, "", "read the system journal"},
    {kJournalDirectory, '\0', "journal-dir", cli::Value::kRequired, "DIR",
     "read the journal files in DIR and its machine folders"},
    {kLines, 'n', "lines", cli::Value::kRequired, "N",
     "print the newest N messages (default 10; 0: all of them)"},
    {kFollow, 'f', "follow", cli::Value::kNone, "",
     "then print every message as it is appended, until interrupted"},
    {kReverse, 'r', "reverse", cli::Value::kNone, "", "print the newest first"},
    {kSince, 'S', "since", cli::Value::kRequired, "DATE",
     "only messages of DATE or later (YYYY-MM-DD [HH:MM[:SS]], HH:MM[:SS],\n"
     "today, yesterday, now, or an offset such as -1h or +15min)"},
    {kUntil, 'U', "until", cli::Value::kRequired, "DATE", "only messages of DATE or earlier"},
    {kTag, 't', "tag", cli::Value::kRequired, "TAG", "only messages whose Sender is TAG"},
    {kPriority, 'p', "priority", cli::Value::kRequired, "LEVEL",
     "only messages of LEVEL or more urgent, by name (emerg, alert, crit, err,\n"
     "warning, notice, info, debug) or number (0 to 7), from their Level field"},
    {kKernel, 'k', "kernel", cli::Value::kNone, "", "only the kernel's own messages"},
    {kBoot, 'b', "boot", cli::Value::kOptional, "BOOT",
     "only messages of one boot of the journal: 0 (the newest, also without\n"
     "BOOT), -N (the N-th before it), N (the N-th from the oldest) or its ID"},
    {kListBoots, '\0', "list-boots", cli::Value::kNone, "",
     "list the journal's boots instead, oldest first (newest first with -r):\n"
     "the index of each (0 the newest, -1 the one before it), its ID, and\n"
     "the dates of its first and last message"},
    {kOutput, 'o', "output", cli::Value::kRequired, "short|json|line",
     "how to print each message: short (the default), json (one object per\n"
     "message, every field) or line (every field, in the line form that\n"
     "vek-log --stdin reads)"},
    {kAllFields, 'a', "all-fields", cli::Value::kNone, "", "the same as -o line"},
    {kUtc, '\0', "utc", cli::Value::kNone, "", "show and read dates in UTC instead of local time"},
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
qz::Status apply(const cli::GivenOption& given, Options& options) {
  const int id = given.id();
  const bool namesStore = id == kDirectory || id == kJournal || id == kJournalDirectory;
  if (namesStore && options.source != Source::kDefault)
    return qz::Error{"more than one store named"};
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
      if (!count) return qz::Error{"bad count \"" + cli::visibleText(*given.value) + "\""};
      options.count = *count;
      break;
    }
    case kAllFields:
      options.output = Output::kLine;
      break;
    case kOutput:
      if (*given.value == "short") {
        options.output = Output::kShort;
      } else if (*given.value == "json") {
        options.output = Output::kJson;
      } else if (*given.value == "line") {
        options.output = Output::kLine;
      } else {
        return qz::Error{"bad output form \"" + cli::visibleText(*given.value) +
                         "\" (short, json or line)"};
      }
      break;
    case kFollow:
      options.follow = true;
      break;
    case kReverse:
      options.reverse = true;
      break;
    case kSince:
      options.sinceText = *given.value;
      break;
    case kUntil:
      options.untilText = *given.value;
      break;
    case kTag:
      options.tag = *given.value;
      break;
    case kPriority:
      options.level = cli::levelNumber(*given.value);
      if (!options.level) return qz::Error{"bad level \"" + cli::visibleText(*given.value) + "\""};
      break;
    case kKernel:
      options.kernel = true;
      break;
    case kBoot:
      options.boot = given.value.value_or("0");
      if (!cli::isBootChoice(*options.boot)) {
        return qz::Error{"bad boot \"" + cli::visibleText(*options.boot) +
                         "\" (0, -N, N or a boot ID of 32 hex digits)"};
      }
      break;
    case kListBoots:
      options.listBoots = true;
      break;
    case kUtc:
      options.utc = true;
      break;
  }
  return {};
}

// The groups of terms among the operands.
qz::Status parseTerms(const std::vector<std::string>& operands, Options& options) {
  options.alternatives.emplace_back();
  for (const std::string& arg : operands) {
    if (arg == "+") {
      if (options.alternatives.back().empty()) return qz::Error{"\"+\" needs terms on both sides"};
      options.alternatives.emplace_back();
      continue;
    }
    qz::Result<vek::Field> term = vek::parsePlainField(arg);
    if (!term) return qz::Error{"bad term: " + cli::visibleText(term.error())};
    options.alternatives.back().push_back(std::move(*term));
  }
  if (options.alternatives.size() > 1 && options.alternatives.back().empty()) {
    return qz::Error{"\"+\" needs terms on both sides"};
  }
  if (options.alternatives.back().empty()) options.alternatives.clear();
  return {};
}

qz::Status parseOptions(int argc, char** argv, Options& options) {
  // "-b -1" and "--boot -1" as the journal's readers take them, where the shared syntax gives
  // an optional value only attached.
  const qz::Result<std::vector<std::string>> operands = vektools::applyOptions(
      kOptions, cli::withBootValuesJoined(std::vector<std::string>(argv + 1, argv + argc), 'b'),
      cli::Operands::kAnywhere, options.action,
      [&](const cli::GivenOption& given) { return apply(given, options); });
  if (!operands) return qz::Error{operands.error()};
  if (options.action != Action::kRun) return {};
  if (options.follow && options.reverse)
    return qz::Error{"--follow and --reverse exclude each other"};
  if (options.follow && options.listBoots)
    return qz::Error{"--follow and --list-boots exclude each other"};
  // Dates are read once every option is known, --utc included.
  const std::int64_t now = std::time(nullptr);
  for (auto [text, moment, name] : {std::tuple{&options.sinceText, &options.since, "--since"},
                                    std::tuple{&options.untilText, &options.until, "--until"}}) {
    if (!*text) continue;
    *moment = qz::cli::parseDateArgument(**text, now, options.utc);
    if (!*moment)
      return qz::Error{std::string("bad date \"") + cli::visibleText(**text) + "\" for " + name};
  }
  return parseTerms(*operands, options);
}

// The terms of every group: the given ones, each with the tag and the boot; for a level, one
// group per level at or above it, since a term can only ask for one value.
std::vector<std::vector<vek::Field>> termGroupsOf(const Options& options) {
  std::vector<std::vector<vek::Field>> groups = options.alternatives;
  if (groups.empty()) groups.emplace_back();
  if (options.tag) {
    for (auto& group : groups) group.emplace_back("Sender", *options.tag);
  }
  if (options.bootId) {
    for (auto& group : groups) group.emplace_back("_BOOT_ID", *options.bootId);
  }
  if (options.level) {
    std::vector<std::vector<vek::Field>> byLevel;
    for (const auto& group : groups) {
      for (int level = 0; level <= *options.level; ++level) {
        byLevel.push_back(group);
        byLevel.back().emplace_back("Level", std::to_string(level));
      }
    }
    groups = std::move(byLevel);
  }
  return groups;
}

// The query list of the options; NULL (every message) when nothing narrows the messages.
// `ok` is false when a query could not be made.
vek::Handle queryListOf(const Options& options, bool& ok) {
  ok = true;
  if (options.alternatives.empty() && !options.tag && !options.level && !options.kernel &&
      !options.bootId) {
    return vek::Handle();
  }
  vek::Handle list(vek_new(VEK_KIND_QUERY_LIST));
  if (!list) ok = false;
  for (const std::vector<vek::Field>& terms : termGroupsOf(options)) {
    vek::Handle query(vek_new(VEK_KIND_QUERY));
    for (const auto& [key, value] : terms) {
      if (vek_set_query(query.get(), key.c_str(), value.c_str(), VEK_OP_EQUAL) != 0) ok = false;
    }
    if (options.kernel && vek::selectKernelMessages(query.get()) != 0) ok = false;
    vek_append(list.get(), query.get());
  }
  return list;
}

using vektools::FieldBytes;

std::vector<FieldBytes> fieldsOf(vek_object* message) {
  std::vector<FieldBytes> fields;
  for (std::uint32_t n = 0; const char* key = vek_key(message, n); ++n) {
    fields.emplace_back(key, vek_value(message, n));
  }
  return fields;
}

std::vector<FieldBytes> fieldsOf(const vek::Message& message) {
  return {message.begin(), message.end()};
}

// The first value of `key`, or nothing.
std::optional<std::string_view> valueOf(const std::vector<FieldBytes>& fields,
                                        std::string_view key) {
  for (const auto& [k, v] : fields) {
    if (k == key) return v;
  }
  return std::nullopt;
}

// The message's Time, when it is a whole number of seconds.
std::optional<std::int64_t> timeOf(const std::vector<FieldBytes>& fields) {
  const std::optional<std::string_view> text = valueOf(fields, "Time");
  if (!text || text->empty()) return std::nullopt;
  std::int64_t seconds = 0;
  const auto [end, problem] = std::from_chars(text->data(), text->data() + text->size(), seconds);
  if (problem != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return seconds;
}

// Whether the message lies within --since and --until; without them, every message does.
bool withinDates(const Options& options, const std::vector<FieldBytes>& fields) {
  if (!options.since && !options.until) return true;
  const std::optional<std::int64_t> time = timeOf(fields);
  return time && (!options.since || *time >= *options.since) &&
         (!options.until || *time <= *options.until);
}

// "YYYY-MM-DD HH:MM:SS" in the local zone, or in UTC with --utc. Through the C library, not
// the report's calendar: the local form needs the zone the C library applies (TZ or
// /etc/localtime, with its daylight saving rules), as the system's other tools show it, and
// UTC takes the same call so that both forms share one format and one range (a moment the C
// library cannot place shows as "-").
std::string dateText(std::optional<std::int64_t> time, bool utc) {
  if (!time) return "-";
  const auto seconds = static_cast<std::time_t>(*time);
  std::tm parts{};
  if ((utc ? gmtime_r(&seconds, &parts) : localtime_r(&seconds, &parts)) == nullptr) return "-";
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return std::string(text, n);
}

// "DATE SENDER[PID]: MESSAGE", every control shown escaped; the lines of a message of
// several lines after the first are indented below its text.
void appendShortLine(const std::vector<FieldBytes>& fields, bool utc, std::string& out) {
  const std::size_t lineStart = out.size();
  out += dateText(timeOf(fields), utc);
  out += ' ';
  platform::appendVisibleBytes(out, valueOf(fields, "Sender").value_or(""), "\\n");
  if (const std::optional<std::string_view> pid = valueOf(fields, "PID")) {
    out += '[';
    platform::appendVisibleBytes(out, *pid, "\\n");
    out += ']';
  }
  out += ": ";
  const std::string indent = "\n" + std::string(out.size() - lineStart, ' ');
  platform::appendVisibleBytes(out, valueOf(fields, "Message").value_or(""), indent);
}

void appendFormatted(const std::vector<FieldBytes>& fields, const Options& options,
                     std::string& out) {
  switch (options.output) {
    case Output::kShort:
      appendShortLine(fields, options.utc, out);
      break;
    case Output::kJson:
      vektools::appendMessageJson(fields, out);
      break;
    case Output::kLine:
      out += vek::formatMessageLine(vek::Message(fields.begin(), fields.end()));
      break;
  }
  out += '\n';
}

// The kind of store the options name, the default store's kind for none.
Source storeKind(const Options& options, std::string& directory) {
  directory = options.directory;
  if (options.source != Source::kDefault) return options.source;
  const vek::DefaultStorePlaces places;
  switch (vek::chooseDefaultStore(places)) {
    case vek::DefaultStoreKind::kJournal:
      return Source::kSystemJournal;
    case vek::DefaultStoreKind::kNative:
      directory = places.nativeDirectory;
      return Source::kNative;
    case vek::DefaultStoreKind::kNone:
      break;
  }
  return Source::kDefault;
}

// Opens the store; the reason instead when it does not exist or cannot be opened: a system
// journal without a file of this machine is no store either.
qz::Result<vek::Handle> openStore(Source kind, const std::string& directory) {
  switch (kind) {
    case Source::kNative:
      return vek::openNativeStore(directory);
    case Source::kSystemJournal:
      if (vek::journal::machineJournalFiles(vek::journal::kSystemJournalDirectories,
                                            vek::journal::kMachineIdFile)
              .empty()) {
        return qz::Error{
            "no journal files of this machine in /var/log/journal or /run/log/journal"};
      }
      return vek::openSystemJournal();
    case Source::kJournalDirectory:
      return vek::openJournalDirectory(directory);
    case Source::kDefault:
      break;
  }
  return vek::openDefaultStoreAt(vek::DefaultStorePlaces{});
}

bool writeOut(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// Says on standard error what the store could not read since it was last asked (a journal
// file it could not open, a damaged one), one line each, so that a partial journal never
// reads as the whole; false when there was something to say.
bool toldReadProblems(vek_object* store) {
  const std::string problems = vek::takeReadProblems(store);
  std::size_t start = 0;
  while (start < problems.size()) {
    const std::size_t end = std::min(problems.find('\n', start), problems.size());
    fail(problems.substr(start, end - start));
    start = end + 1;
  }
  return problems.empty();
}

// Prints the newest matching messages, newest last (or first, with --reverse).
bool printNewest(vek_object* store, vek_object* queries, const Options& options) {
  std::vector<std::string> newestFirst;
  std::string text;
  std::uint64_t shown = 0;
  std::uint64_t resume = VEK_START_NEWEST;
  while (options.count == 0 || shown < options.count) {
    const std::uint64_t wanted =
        options.count == 0 ? kBatchSize : std::min(kBatchSize, options.count - shown);
    vek::Handle response(vek_match(store, queries, &resume, resume, wanted, 0, -1));
    if (!response) break;
    while (vek_object* message = vek_next(response.get())) {
      const std::vector<FieldBytes> fields = fieldsOf(message);
      if (!withinDates(options, fields)) continue;
      if (options.count != 0 && shown == options.count) break;
      ++shown;
      if (options.reverse) {
        appendFormatted(fields, options, text);
        if (text.size() >= (1u << 16)) {
          if (!writeOut(text)) return false;
          text.clear();
        }
      } else {
        std::string line;
        appendFormatted(fields, options, line);
        newestFirst.push_back(std::move(line));
      }
    }
  }
  for (auto line = newestFirst.rbegin(); line != newestFirst.rend(); ++line) text += *line;
  return writeOut(text);
}

// The boots of the store, oldest first (newest first with --reverse), one line each: "INDEX
// ID FIRST LAST" with the index right-aligned (0 the newest), in the line form or as one JSON
// array of objects; a store's bytes shown escaped. False when the output cannot be written.
bool printBoots(const std::vector<vek::Boot>& boots, const Options& options) {
  const auto count = static_cast<std::int64_t>(boots.size());
  std::size_t indexWidth = 1;
  if (count > 1) indexWidth = std::to_string(1 - count).size();
  std::vector<std::string> lines;
  for (std::int64_t n = 0; n < count; ++n) {
    const vek::Boot& boot = boots[static_cast<std::size_t>(n)];
    const std::string index = std::to_string(n - (count - 1));
    const std::string first = std::to_string(boot.firstTime);
    const std::string last = std::to_string(boot.lastTime);
    const std::vector<FieldBytes> fields = {
        {"Index", index}, {"Boot", boot.id}, {"FirstTime", first}, {"LastTime", last}};
    std::string line;
    switch (options.output) {
      case Output::kShort:
        line.append(indexWidth - std::min(indexWidth, index.size()), ' ') += index;
        line += ' ';
        platform::appendVisibleBytes(line, boot.id, "\\n");
        line += ' ' + dateText(boot.firstTime, options.utc) + ' ' +
                dateText(boot.lastTime, options.utc);
        break;
      case Output::kJson:
        vektools::appendMessageJson(fields, line);
        break;
      case Output::kLine:
        line = vek::formatMessageLine(vek::Message(fields.begin(), fields.end()));
        break;
    }
    lines.push_back(std::move(line));
  }
  if (options.reverse) std::reverse(lines.begin(), lines.end());
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (options.output == Output::kJson) text += i == 0 ? "[" : ",\n ";
    text += lines[i];
    if (options.output != Output::kJson) text += '\n';
  }
  if (options.output == Output::kJson) text += lines.empty() ? "[]\n" : "]\n";
  return writeOut(text);
}

// Prints the boots of the store; the status to exit with.
int listBoots(vek_object* store, const Options& options) {
  const qz::Result<std::vector<vek::Boot>> boots = vek::bootsOf(store);
  if (!boots) return fail("--list-boots: " + boots.error());
  if (!printBoots(*boots, options) || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return fail("cannot write the output");
  }
  return toldReadProblems(store) ? 0 : 1;
}

// Sets the ID of the boot --boot names in the store; the status to exit with when it names
// none there.
std::optional<int> narrowToBoot(vek_object* store, Options& options) {
  const qz::Result<std::vector<vek::Boot>> boots = vek::bootsOf(store);
  if (!boots) return fail("--boot: " + boots.error());
  const qz::Result<vek::Boot> boot = vek::chooseBoot(*boots, *options.boot);
  if (!boot) {
    // A boot may be missing for a journal file that could not be read: that is told first.
    toldReadProblems(store);
    return usage("--boot \"" + cli::visibleText(*options.boot) + "\": " + boot.error());
  }
  options.bootId = boot->id;
  return std::nullopt;
}

// The directories whose changes may be new messages of the store.
std::vector<std::string> watchedDirectories(Source kind, const std::string& directory) {
  if (kind == Source::kNative) return {directory};
  std::vector<std::string> folders;
  if (kind == Source::kJournalDirectory) {
    folders = vek::journal::directoryAndMachineFolders(directory);
  } else {
    folders = vek::journal::kSystemJournalDirectories;
    for (const auto& file : vek::journal::machineJournalFiles(
             vek::journal::kSystemJournalDirectories, vek::journal::kMachineIdFile)) {
      folders.push_back(file.path.substr(0, file.path.rfind('/')));
    }
  }
  return folders;
}

// The native store's data file as it stands now.
vektools::DataFileState dataFileState(Source kind, const std::string& directory) {
  vektools::DataFileState state;
  struct stat status {};
  if (kind != Source::kNative ||
      stat((directory + "/" + vek::format::kDataFileName).c_str(), &status) != 0) {
    return state;
  }
  state.exists = true;
  state.device = status.st_dev;
  state.inode = status.st_ino;
  state.size = static_cast<std::uint64_t>(status.st_size);
  return state;
}

// Prints what is appended to the store until SIGINT or SIGTERM; the status to exit with.
int follow(Source kind, const std::string& directory, vek_object* queries, const Options& options) {
  platform::ChangeWatch watch;
  if (!watch.ready()) return fail(qz::errnoText("cannot watch the store", errno));
  bool watching = false;
  for (const std::string& folder : watchedDirectories(kind, directory)) {
    watching = watch.watch(folder) || watching;
  }
  if (!watching) return fail("cannot watch the store's directories for changes");
  vektools::AppendedMessages appended(kind == Source::kNative ? vektools::AnchorIdentity::kPosition
                                                              : vektools::AnchorIdentity::kContent);
  // Looks at the store anew each time, so that new journal files are read too.
  const auto look = [&](bool first) -> std::optional<bool> {
    // Taken before the search, so that a file replaced meanwhile is met again next time.
    const vektools::DataFileState file = dataFileState(kind, directory);
    qz::Result<vek::Handle> opened = openStore(kind, directory);
    if (!opened) {
      fail(opened.error());
      return std::nullopt;
    }
    const vek::Handle store = std::move(*opened);
    // With dates the first look takes every message, so that the newest N are those within
    // the dates, as without --follow.
    const bool dated = options.since || options.until;
    const std::vector<vek::Message> messages =
        first ? appended.first(store.get(), queries, dated ? 0 : options.count, file)
              : appended.next(store.get(), queries, file);
    if (appended.restarted()) {
      fail(
          "the store's data file was replaced, cut back or rewritten: following it from its "
          "start; messages written before that may have been missed");
    }
    std::vector<std::string> lines;
    for (const vek::Message& message : messages) {
      const std::vector<FieldBytes> fields = fieldsOf(message);
      if (!withinDates(options, fields)) continue;
      lines.emplace_back();
      appendFormatted(fields, options, lines.back());
    }
    const std::size_t skipped = first && options.count != 0 && lines.size() > options.count
                                    ? lines.size() - options.count
                                    : 0;
    std::string text;
    for (std::size_t i = skipped; i < lines.size(); ++i) text += lines[i];
    const bool written = writeOut(text) && std::fflush(stdout) == 0;
    // What could not be read is told, and following goes on: a later look may read it.
    toldReadProblems(store.get());
    return written;
  };
  for (bool first = true;; first = false) {
    const std::optional<bool> written = look(first);
    if (!written) return 1;
    if (!*written) return fail("cannot write the output");
    switch (watch.wait()) {
      case platform::ChangeWatch::Event::kChanged:
        continue;
      case platform::ChangeWatch::Event::kStopped:
        return 0;
      case platform::ChangeWatch::Event::kFailed:
        return fail(qz::errnoText("cannot watch the store", errno));
    }
  }
}

}  // namespace

static int run(int argc, char** argv) {
  Options options;
  const qz::Status parsed = parseOptions(argc, argv, options);
  if (const std::optional<int> answered =
          vektools::answerBeforeRun(parsed, options.action, kHelp, kOptions)) {
    return *answered;
  }
  std::string directory;
  const Source kind = storeKind(options, directory);
  qz::Result<vek::Handle> opened = openStore(kind, directory);
  if (!opened) return fail(opened.error());
  vek::Handle store = std::move(*opened);
  if (options.listBoots) return listBoots(store.get(), options);
  if (options.boot) {
    if (const std::optional<int> failed = narrowToBoot(store.get(), options)) return *failed;
  }
  bool queriesMade = true;
  const vek::Handle queries = queryListOf(options, queriesMade);
  if (!queriesMade) return fail("cannot make the query");
  if (options.follow) {
    store.reset();
    return follow(kind, directory, queries.get(), options);
  }
  if (!printNewest(store.get(), queries.get(), options) || std::fflush(stdout) != 0 ||
      std::ferror(stdout)) {
    return fail("cannot write the output");
  }
  // The newest messages up to what could not be read are printed; the status says they may
  // not be all.
  return toldReadProblems(store.get()) ? 0 : 1;
}

int main(int argc, char** argv) { return vektools::runCatching("vek-query", run, argc, argv); }
