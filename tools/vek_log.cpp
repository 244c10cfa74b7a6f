// vek-log: appends messages to a native store (-d DIR), to the system journal (--journal),
// or, given neither, to the default store. A message from words, as a user logs one
// (Message, Sender, PID and Time filled in, and Level and Facility with -p); a message of
// words for each line of a file (-f FILE); exactly the given fields (--fields); or one
// message per line of standard input in the escaped line form (--stdin).
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/errors/errno_text.h"
#include "base/errors/result.h"
#include "base/options/option_help.h"
#include "base/options/option_parser.h"
#include "base/options/priority_names.h"
#include "base/options/visible_text.h"
#include "platform/vek/default_store.h"
#include "platform/vek/field_text.h"
#include "platform/vek/journal_mapping.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/store_format.h"
#include "platform/vek/store_writer.h"
#include "tools/bounded_lines.h"
#include "tools/tool_command_line.h"
#include "tools/tool_voice.h"

namespace {

namespace cli = qz::cli;

// Lines of standard input are appended in batches of this many messages.
constexpr std::size_t kStdinBatch = 10000;
// Every byte of a message takes at most four bytes of its line (\xHH) and every field at
// least eight of its record, so a longer line holds more than the largest record can: it is
// refused as it is read, before it can fill memory.
constexpr std::size_t kLongestLine = 4 * vek::format::kMaxRecordSize;

enum class Mode { kWords, kFile, kFields, kStdin };

using vektools::Action;

struct Options {
  Action action = Action::kRun;
  std::optional<std::string> directory;
  bool journal = false;
  std::optional<std::string> tag;
  std::optional<std::string> pid;
  std::optional<cli::Priority> priority;
  std::string file;
  Mode mode = Mode::kWords;
  std::vector<std::string> operands;
};

// The bytes of a path, a field or a term are the caller's: shown escaped, never raw.
int fail(const std::string& why) { return vektools::failLine("vek-log", why); }

enum OptionId { kDirectory, kJournal, kTag, kPriority, kId, kPid, kFile, kFields, kStdin };

constexpr cli::Option kOptions[] = {
    {kDirectory, 'd', "directory", cli::Value::kRequired, "DIR",
     "append to the native store in DIR (an existing directory)"},
    {kJournal, 'j', "journal", cli::Value::kNone, "", "send to the system journal"},
    {kTag, 't', "tag", cli::Value::kRequired, "TAG",
     "the Sender of a message of words (default: the user's name)"},
    {kPriority, 'p', "priority", cli::Value::kRequired, "PRIORITY",
     "the Facility and Level of a message of words, as FACILITY.LEVEL or LEVEL\n"
     "(facility user), by names (user, daemon, local0, ...; emerg, err, info, ...)\n"
     "or numbers"},
    {kId, 'i', "id", cli::Value::kOptional, "PID",
     "the PID of a message of words (default, and without PID: this tool's own)"},
    {kPid, '\0', "pid", cli::Value::kRequired, "PID", "the same as --id=PID"},
    {kFile, 'f', "file", cli::Value::kRequired, "FILE",
     "append a message of words for each line of FILE (empty lines skipped)"},
    {kFields, '\0', "fields", cli::Value::kNone, "",
     "append one message of exactly the KEY=VALUE fields given"},
    {kStdin, '\0', "stdin", cli::Value::kNone, "",
     "append one message per line of standard input, in the line form"},
    cli::kHelpOption,
    cli::kVersionOption,
};

constexpr cli::ProgramHelp kHelp = {
    "vek-log",
    "[OPTION]... MESSAGE...\n"
    "[OPTION]... -f FILE\n"
    "[OPTION]... --fields KEY=VALUE...\n"
    "[OPTION]... --stdin",
    "Appends a message to a log store: the native store in a directory, the system\n"
    "journal or, given neither, the default store.",
    "The options come before the message: its first word ends them, so later words\n"
    "may begin with '-'; \"--\" ends them too.",
};

bool isDecimal(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Applies one option to the options; the usage error when it cannot be.
qz::Status apply(const cli::GivenOption& given, Options& options) {
  switch (given.id()) {
    case kDirectory:
      options.directory = *given.value;
      break;
    case kJournal:
      options.journal = true;
      break;
    case kTag:
      options.tag = *given.value;
      break;
    case kPid:
      options.pid = *given.value;
      break;
    case kId:
      options.pid = given.value.value_or(std::to_string(getpid()));
      break;
    case kPriority:
      options.priority = cli::parsePriority(*given.value);
      if (!options.priority)
        return qz::Error{"bad priority \"" + cli::visibleText(*given.value) + "\""};
      break;
    case kFile:
      options.mode = Mode::kFile;
      options.file = *given.value;
      break;
    case kFields:
      options.mode = Mode::kFields;
      break;
    case kStdin:
      options.mode = Mode::kStdin;
      break;
  }
  return {};
}

// The options, or the usage error.
qz::Status parseOptions(int argc, char** argv, Options& options) {
  qz::Result<std::vector<std::string>> operands = vektools::applyOptions(
      kOptions, std::vector<std::string>(argv + 1, argv + argc), cli::Operands::kAfterOptions,
      options.action, [&](const cli::GivenOption& given) { return apply(given, options); });
  if (!operands) return qz::Error{operands.error()};
  if (options.action != Action::kRun) return {};
  options.operands = std::move(*operands);
  if (options.directory && options.directory->empty())
    return qz::Error{"the store directory is empty"};
  if (options.directory && options.journal) return qz::Error{"-d and --journal exclude each other"};
  if (options.pid && !isDecimal(*options.pid)) {
    return qz::Error{"bad PID \"" + cli::visibleText(*options.pid) + "\""};
  }
  const bool ofWords = options.mode == Mode::kWords || options.mode == Mode::kFile;
  if (!ofWords && (options.tag || options.pid || options.priority)) {
    return qz::Error{"-t, -p and --id go with messages of words only"};
  }
  if (options.mode == Mode::kStdin && !options.operands.empty()) {
    return qz::Error{"--stdin takes no operands"};
  }
  if (options.mode == Mode::kFile && !options.operands.empty()) {
    return qz::Error{"--file takes no operands"};
  }
  if ((options.mode == Mode::kWords || options.mode == Mode::kFields) && options.operands.empty()) {
    return qz::Error{options.mode == Mode::kFields ? "no field given" : "no message given"};
  }
  return {};
}

std::string userName() {
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) {
    return entry->pw_name;
  }
  return std::to_string(getuid());
}

// Where the messages go: a native store's directory, or the journal.
struct Target {
  bool journal = false;
  std::string directory;
};

// The target the options name, or else the default store's; nothing, after the error, when
// there is no default store or the named directory is no store.
std::optional<Target> targetOf(const Options& options, int& status) {
  Target target{options.journal, options.directory.value_or("")};
  if (!options.journal && !options.directory) {
    const vek::DefaultStorePlaces platform;
    switch (vek::chooseDefaultStore(platform)) {
      case vek::DefaultStoreKind::kJournal:
        target.journal = true;
        break;
      case vek::DefaultStoreKind::kNative:
        target.directory = platform.nativeDirectory;
        break;
      case vek::DefaultStoreKind::kNone:
        status = fail("no default store: no journal, and no store directory at " +
                      platform.nativeDirectory);
        return std::nullopt;
    }
  }
  // A store is an existing directory; a mistyped path must not become a new store.
  struct stat info {};
  if (!target.journal && (stat(target.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
    status = fail("no store directory at " + target.directory);
    return std::nullopt;
  }
  return target;
}

// Appends the messages to the target; `written`, when given, is set to how many of them
// (the first ones) were stored.
qz::Status append(const Target& target, const std::vector<vek::Message>& messages,
                  std::size_t* written = nullptr) {
  if (target.journal) {
    qz::Status sent = vek::sendToJournal(messages, vek::kJournalSocket);
    if (written != nullptr) *written = sent ? messages.size() : 0;
    return sent;
  }
  return vek::appendMessages(target.directory, messages, written);
}

// A message of words: the text with the sender, the PID, the priority when given and, for a
// native store, the time.
vek::Message messageOfText(std::string text, const Options& options, bool journal) {
  vek::Message message = {{"Message", std::move(text)},
                          {"Sender", options.tag.value_or(userName())},
                          {"PID", options.pid.value_or(std::to_string(getpid()))}};
  if (options.priority) {
    message.emplace_back("Level", std::to_string(options.priority->level));
    message.emplace_back("Facility", std::to_string(options.priority->facility));
  }
  // The journal stamps every entry with its own time.
  if (!journal) message.emplace_back("Time", std::to_string(std::time(nullptr)));
  return message;
}

vek::Message messageOfWords(const Options& options, bool journal) {
  std::string text;
  for (const std::string& word : options.operands) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return messageOfText(std::move(text), options, journal);
}

qz::Result<vek::Message> messageOfFields(const Options& options) {
  vek::Message message;
  for (const std::string& operand : options.operands) {
    qz::Result<vek::Field> field = vek::parsePlainField(operand);
    if (!field) return qz::Error{field.error()};
    message.push_back(std::move(*field));
  }
  return message;
}

// The messages of standard input, appended in batches; counts what earlier batches stored,
// so that a failed write can say how much of the input is in the store.
class BatchAppender {
 public:
  explicit BatchAppender(const Target& target) : target_(target) {}

  // Adds a message, appending the batch when it is full; false after the error.
  bool add(vek::Message message) {
    batch_.push_back(std::move(message));
    return batch_.size() < kStdinBatch || flush();
  }

  // Appends what the batch holds; false after the error.
  bool flush() {
    if (batch_.empty()) return true;
    std::size_t written = 0;
    const qz::Status appended = append(target_, batch_, &written);
    if (!appended && target_.journal) {
      fail(appended.error() + " (" + std::to_string(stored_) + " messages sent before this batch)");
    } else if (!appended) {
      fail(appended.error() + " (" + std::to_string(stored_ + written) + " messages written)");
    }
    stored_ += written;
    batch_.clear();
    return appended.ok();
  }

 private:
  const Target& target_;
  std::vector<vek::Message> batch_;
  std::size_t stored_ = 0;
};

// Fails with why the message of a line cannot go to the target. Checked for each line as
// it is read, so that a batch never holds a message the target would refuse as a whole.
qz::Status lineProblem(const Target& target, const vek::Message& message) {
  if (target.journal) {
    // The journal refuses some keys: the line that holds one is named like a bad line.
    if (const auto fields = vek::journal::fieldsToWrite(message); !fields) {
      return qz::Error{fields.error()};
    }
    return {};
  }
  if (std::optional<std::string> reason = vek::unstorableReason(message)) {
    return qz::Error{std::move(*reason)};
  }
  return {};
}

// Appends one message per line of `input` until it ends or a line is bad; every line before
// a bad line is appended, none after it. A line is in the line form, or with `options`, the
// text of a message of words.
int appendLines(const Target& target, std::FILE* input, const std::string& inputName,
                const Options* words) {
  BatchAppender appender(target);
  vektools::BoundedLines lines(input, kLongestLine);
  std::string line;
  std::size_t lineNumber = 0;
  int status = 0;
  while (true) {
    const vektools::LineRead read = lines.next(line);
    if (read == vektools::LineRead::kEnd) break;
    ++lineNumber;
    if (read == vektools::LineRead::kTooLong) {
      status = fail("line " + std::to_string(lineNumber) + ": longer than " +
                    std::to_string(kLongestLine >> 20) + " MiB, more than any message can hold");
      break;
    }
    // A file's line end may be CR LF: its CR is no part of the message.
    if (words != nullptr && lines.endedByLineFeed() && line.ends_with('\r')) line.pop_back();
    if (line.empty()) continue;
    std::string error;
    std::optional<vek::Message> message;
    if (words != nullptr) {
      message = messageOfText(line, *words, target.journal);
    } else if (qz::Result<vek::Message> parsed = vek::parseMessageLine(line); parsed) {
      message = std::move(parsed).value();
    } else {
      error = parsed.error();
    }
    if (message) {
      if (const qz::Status storable = lineProblem(target, *message); !storable) {
        error = storable.error();
        message.reset();
      }
    }
    if (!message) {
      status = fail("line " + std::to_string(lineNumber) + ": " + error);
      break;
    }
    if (!appender.add(std::move(*message))) return 1;
  }
  if (status == 0 && lines.failed())
    status = fail(qz::errnoText("cannot read " + inputName, lines.error()));
  if (!appender.flush()) return 1;
  return status;
}

}  // namespace

static int run(int argc, char** argv) {
  Options options;
  const qz::Status parsed = parseOptions(argc, argv, options);
  if (const std::optional<int> answered =
          vektools::answerBeforeRun(parsed, options.action, kHelp, kOptions)) {
    return *answered;
  }
  // A write past the file size limit then fails with an error the writer handles (it cuts
  // back what it began), instead of ending the tool with a torn record.
  std::signal(SIGXFSZ, SIG_IGN);
  int status = 0;
  const std::optional<Target> target = targetOf(options, status);
  if (!target) return status;
  if (options.mode == Mode::kStdin) return appendLines(*target, stdin, "standard input", nullptr);
  if (options.mode == Mode::kFile) {
    std::FILE* file = std::fopen(options.file.c_str(), "re");
    if (file == nullptr) {
      return fail(qz::errnoText("cannot open " + cli::quotedText(options.file), errno));
    }
    const int fileStatus = appendLines(*target, file, cli::quotedText(options.file), &options);
    std::fclose(file);
    return fileStatus;
  }

  vek::Message message;
  if (options.mode == Mode::kWords) {
    message = messageOfWords(options, target->journal);
  } else {
    qz::Result<vek::Message> fields = messageOfFields(options);
    if (!fields) return fail(fields.error());
    message = std::move(*fields);
  }
  if (const qz::Status appended = append(*target, {message}); !appended) {
    return fail(appended.error());
  }
  return 0;
}

int main(int argc, char** argv) { return vektools::runCatching("vek-log", run, argc, argv); }
