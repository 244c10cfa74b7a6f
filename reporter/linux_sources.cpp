// The Linux catalogue's kinds of entry, each served by the collectors the standard
// catalogue uses, and the log lines that say why a source that exists could not be read.
#include <array>
#include <string>

#include "base/text/file_name_text.h"
#include "base/text/visible_controls.h"
#include "collectors/command_output.h"
#include "collectors/crash_report.h"
#include "collectors/failed_units.h"
#include "collectors/file_tail.h"
#include "collectors/kernel_ring.h"
#include "collectors/newest_files.h"
#include "collectors/store_selection.h"
#include "platform/vek/store_identity.h"
#include "reporter/qz_logs_reporter.h"
#include "reporter/site_sources.h"

namespace logs {
namespace {

// The message ID with which the core dump handler logs each crash it caught.
constexpr const char* kCoredumpMessageId = "fc2e22bc6ee647b6b90729ab34a250b1";
// Where systemd says it runs: without it there are no units to ask about.
constexpr const char* kSystemdRunning = "/run/systemd/system";
// Its first 32 characters name this machine's folder inside each journal directory.
constexpr const char* kMachineIdFile = "/etc/machine-id";
// Tried in this order; the first whose newest journal file cannot be read is the one logged.
constexpr std::array<const char*, 2> kJournalDirectories = {"/var/log/journal", "/run/log/journal"};
// This boot's errors: priority err (3) or more urgent.
constexpr const char* kErrorLevel = "3";

// Text that cannot be encoded as a file name becomes an empty string, so callers need no failure
// path of their own.
std::string utf8Of(std::u16string_view text) {
  return platform::encodeFileName(text).value_or(std::string());
}

// The pointer leads into the item, so use it before the item is moved to a sink. Null means there
// are no contents, or contents that are not text.
const Text* contentsOf(const LogItem& item) {
  const qz::PropertyValue* contents = item.find(u"contents");
  return contents != nullptr ? contents->text() : nullptr;
}

}  // namespace

// Joins the built-in rows and the site rows into a list of its own, site rows last. catalogueNames
// passes false, so that merely listing the names writes nothing to the log.
std::vector<CatalogueEntry> QZLogsReporter::linuxEntries(bool sayProblems) const {
  // A copy, because the built-in table is const and shared while this list grows.
  std::vector<CatalogueEntry> entries = linuxCatalogue();
  SiteSources site;
  readSiteSources(system_.files(), kSiteSourcesDirectory, site);
  if (sourcesDirectory_) readSiteSources(system_.files(), *sourcesDirectory_, site);
  for (CatalogueEntry& entry : site.entries) entries.push_back(std::move(entry));
  if (sayProblems) {
    for (const config::ConfigProblem& problem : site.problems) {
      system_.log().writeLine(problem.text());
    }
    noteUnreadableJournal();
  }
  return entries;
}

// Writes one line, or none when the system gives no reason for the path. With an empty `what` the
// line reads "cannot read /var/log/secure: reason"; with one it reads "cannot read the system
// journal (path): reason".
void QZLogsReporter::noteUnreadable(const std::string& path, std::string_view what) const {
  const std::optional<std::string> reason = system_.files().unreadableReason(path);
  if (!reason) return;
  std::string line = "cannot read ";
  if (!what.empty()) {
    line += what;
    line += " (";
    line += platform::visibleName(path);
    line += ")";
  } else {
    line += platform::visibleName(path);
  }
  line += ": ";
  line += *reason;
  system_.log().writeLine(line);
}

// Explains in the log why the journal is not the default store, when its files exist but cannot be
// read. At most one line is written.
void QZLogsReporter::noteUnreadableJournal() const {
  if (defaultStoreKind() == vek::kJournalStoreKind) return;
  const std::optional<std::string> machineId =
      system_.files().readFromOffset(kMachineIdFile, 0, 64);
  // The file normally ends in a newline after the 32-digit ID, so the ID is cut out by length. A
  // shorter file names no folder to look in.
  if (!machineId || machineId->size() < 32) return;
  const std::string folder = machineId->substr(0, 32);
  for (const char* directory : kJournalDirectories) {
    const std::string machineFolder = std::string(directory) + "/" + folder;
    const std::vector<FoundFile> files =
        newestFiles(system_.files(), machineFolder, "*.journal", 1);
    // Asked here first so that a directory with no journal file, or a readable one, lets the loop
    // go on to the next.
    if (!files.empty() && system_.files().unreadableReason(files.front().path)) {
      noteUnreadable(files.front().path, "the system journal");
      return;
    }
  }
}

void QZLogsReporter::collect(const TailedFileSource& source, const ItemSink& sink) const {
  std::optional<LogItem> item =
      fileTailItem(system_.files(), source.path, source.name, source.maxSize);
  if (!item) noteUnreadable(utf8Of(source.path), "");
  // Must come before the move below, since the facts are taken from the item's own name and size.
  noteFileItem(item, source.maxSize);
  sink(std::move(item));
}

void QZLogsReporter::collect(const NewestFilesSource& source, const ItemSink& sink) const {
  const std::string directory = utf8Of(source.directory);
  // Listed once up front so that a directory that cannot be read is logged, and does not pass for
  // one without matches.
  if (!system_.files().listDirectory(directory)) {
    noteUnreadable(directory, "");
    return;
  }
  for (const FoundFile& file :
       newestFiles(system_.files(), directory, utf8Of(source.pattern), source.count)) {
    const Text path = platform::decodeFileName(file.path);
    std::optional<LogItem> item =
        source.reading == NewestFilesSource::Reading::kCrashReportFields
            ? crashReportItem(system_.files(), path, source.name, source.maxSize)
            : fileTailItem(system_.files(), path, source.name, source.maxSize);
    if (!item) noteUnreadable(file.path, "");
    // Only a tail's facts follow from size and limit: a 100000-byte file with a limit of 32768
    // shows 32768 of 100000. Crash report fields are picked out by content, so that sum would not
    // describe them.
    if (source.reading == NewestFilesSource::Reading::kTail) noteFileItem(item, source.maxSize);
    sink(std::move(item));
  }
}

void QZLogsReporter::collect(const TimedCommandSource& source, const ItemSink& sink) const {
  sink(commandOutputItem(system_, source.executable,
                         std::vector<Text>(source.arguments.begin(), source.arguments.end()),
                         source.name, source.maxSize, source.timeLimit));
}

void QZLogsReporter::collect(const KernelRingSource& source, const ItemSink& sink) const {
  // The journal keeps the kernel's lines by their trusted transport, across boots.
  if (defaultStoreKind() == vek::kJournalStoreKind) {
    storeFacts_ = StoreItemFacts{};
    std::optional<LogItem> item =
        _dictionaryForKernelMessagesMaxSize(bootResolved_ ? source.maxSize : 0);
    noteStoreItem(item);
    sink(std::move(item));
    return;
  }
  // The ring, narrowed as the store items are; a boot that names none gives no records.
  storeFacts_ = StoreItemFacts{};
  if (std::optional<LogItem> item =
          kernelRingItem(system_, bootResolved_ ? source.maxSize : 0, narrowing_, &storeFacts_)) {
    noteStoreItem(item);
    sink(std::move(item));
    return;
  }
  // dmesg's output is taken whole: no narrowing, and so no facts that would suggest one.
  std::optional<LogItem> fallback = commandOutputItem(
      system_, source.fallback.executable,
      std::vector<Text>(source.fallback.arguments.begin(), source.fallback.arguments.end()),
      source.fallback.name, source.fallback.maxSize, source.fallback.timeLimit);
  // Logged only when the command gave nothing either; a working fallback keeps the log quiet about
  // the ring.
  if (!fallback) noteUnreadable(utf8Of(kKernelRingPath), "the kernel's messages");
  sink(std::move(fallback));
}

std::optional<LogItem> QZLogsReporter::unitMessagesItem(std::u16string_view unit,
                                                        std::u16string_view name,
                                                        std::uint64_t maxSize) const {
  const std::string unitName = utf8Of(unit);
  // The unit's own messages, and those systemd wrote about it (its start, stop and failure).
  const Text label = u"unit " + Text(unit);
  // Two lists of one term each are alternatives: a message is taken when either field holds the
  // unit's name.
  return selectionItem({{{"_SYSTEMD_UNIT", unitName}}, {{"UNIT", unitName}}}, name, maxSize, label,
                       vek::kJournalStoreKind);
}

void QZLogsReporter::collect(const StoreSelectionSource& source, const ItemSink& sink) const {
  using Selection = StoreSelectionSource::Selection;
  switch (source.selection) {
    case Selection::kBootErrors:
      sink(bootErrorsItem(source));
      return;
    case Selection::kPreviousBootEnd:
      sink(previousBootItem(source));
      return;
    case Selection::kUnitMessages:
      sink(unitMessagesItem(source.unit, source.name, source.maxSize));
      return;
    case Selection::kCoredumpRecords:
      sink(selectionItem({{{"MESSAGE_ID", kCoredumpMessageId}}}, source.name, source.maxSize,
                         u"core dumps", vek::kJournalStoreKind));
      return;
  }
}

// Gives nothing when the start of this boot cannot be determined, rather than passing off errors
// of earlier boots as this one's.
std::optional<LogItem> QZLogsReporter::bootErrorsItem(const StoreSelectionSource& source) const {
  // In the journal this boot's messages are those of its ID; the native store keeps no boots,
  // so there they are the messages since the machine started.
  Conjunction terms = {{"Level", kErrorLevel, VEK_OP_AT_MOST}};
  std::string_view storeKind = vek::kJournalStoreKind;
  if (defaultStoreKind() == vek::kJournalStoreKind) {
    const std::optional<std::string> boot = currentBootId(system_.files());
    if (!boot) return std::nullopt;
    // Joined to the level term in the same list, so both must hold: a level 2 message of this boot
    // is taken, a level 4 one is not.
    terms.push_back({"_BOOT_ID", *boot});
  } else {
    const std::optional<std::int64_t> start = bootTime(system_.files());
    if (!start) return std::nullopt;
    terms.push_back({"Time", std::to_string(*start), VEK_OP_AT_LEAST});
    storeKind = vek::kNativeStoreKind;
  }
  return selectionItem({terms}, source.name, source.maxSize,
                       u"priority err or more urgent, this boot", storeKind);
}

// Nothing comes back when the store lists no boots or when no boot precedes the running one.
std::optional<LogItem> QZLogsReporter::previousBootItem(const StoreSelectionSource& source) const {
  const std::optional<std::vector<vek::Boot>> boots = defaultStoreBoots();
  if (!boots) return std::nullopt;
  const std::optional<vek::Boot> previous = previousBoot(*boots, currentBootId(system_.files()));
  if (!previous) return std::nullopt;
  const Text label = u"boot " + platform::decodeFileName(previous->id);
  return selectionItem({{{"_BOOT_ID", previous->id}}}, source.name, source.maxSize, label,
                       vek::kJournalStoreKind);
}

void QZLogsReporter::collect(const BootListSource& source, const ItemSink& sink) const {
  const std::optional<std::vector<vek::Boot>> boots = defaultStoreBoots();
  if (!boots) return;
  Text contents = bootListText(*boots, currentBootId(system_.files()), source.count);
  std::optional<vek::StoreIdentity> identity;
  {
    // The block closes the store as soon as its identity is taken.
    vek::Handle store(vek_open_path(nullptr, 0));
    identity = vek::storeIdentity(store.get());
  }
  const Text place = identity && !identity->folders.empty()
                         ? platform::decodeFileName(identity->folders.front())
                         : Text();
  const std::optional<qz::Date> newest = qz::Date{static_cast<double>(boots->back().lastTime)};
  // Measured before the call below, which moves the contents away; arguments have no fixed order
  // of evaluation, so measuring inside it could find an empty text.
  const qz::Number length(static_cast<std::uint64_t>(contents.size()));
  sink(buildStoreLogItem(LogItemKind::kSystemLog, source.name, place, length, std::move(contents),
                         newest));
}

void QZLogsReporter::collect(const FailedUnitsSource& source, const ItemSink& sink) const {
  if (!system_.files().attributesOfResolvedPath(kSystemdRunning)) return;
  std::optional<LogItem> item = commandOutputItem(
      system_, source.command.executable,
      std::vector<Text>(source.command.arguments.begin(), source.command.arguments.end()),
      source.command.name, source.command.maxSize, source.command.timeLimit);
  if (!item) return;
  std::vector<std::u16string> units;
  // The unit names are copied out before the item is moved, and the list is handed over ahead of
  // the units' messages.
  if (const Text* contents = contentsOf(*item)) units = failedUnitsIn(*contents);
  sink(std::move(item));
  // Only ever shortens: 14 failed units with a limit of 10 leave the first 10, while an unguarded
  // resize would pad a short list with empty names.
  if (units.size() > source.maxUnits) units.resize(source.maxUnits);
  for (const std::u16string& unit : units) {
    sink(unitMessagesItem(unit, source.unitName, source.unitMaxSize));
  }
}

void QZLogsReporter::collect(const CoredumpSource& source, const ItemSink& sink) const {
  std::optional<LogItem> records;
  // A local sink catches the item so that it can be examined before anything reaches the caller's
  // sink.
  collect(source.records, [&](std::optional<LogItem> item) { records = std::move(item); });
  if (records) {
    const Text* contents = contentsOf(*records);
    // An item with empty contents counts as no records, and the directory listing takes its place.
    if (contents != nullptr && !contents->empty()) {
      sink(std::move(records));
      return;
    }
  }
  // The listing carries the records' name key, so the entry has one name whichever way it is
  // served.
  sink(fileListingItem(system_, utf8Of(source.directory), "*", source.count, source.records.name));
}

}  // namespace logs
