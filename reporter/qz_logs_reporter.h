// QZLogsReporter: the logs reporter plug-in. One update lets the base class produce the
// report dictionary, sets "_splitPercentage", and appends one item per log source of the
// source catalogue that yields something, strictly in the catalogue's order. Its facts say
// which system log store the update read ("systemLogStore", "systemLogStorePlace") and,
// when the host chose one, which catalogue it walked ("catalogue"), and what each item covers
// ("items"). Other settings may narrow what the store items read and choose which entries
// are walked; without them the report is as the module always made it. Configured with
// "catalogue" = "linux" it walks the Linux catalogue and the site sources in
// /etc/qzlogs/sources.d (and in "sourcesDirectory" when given), saying on the log line why
// each source that exists could not be read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/system/system.h"
#include "collectors/store_selection.h"
#include "collectors/system_log.h"
#include "logitem/item_facts_key.h"
#include "logitem/log_item.h"
#include "platform/qzsupport/qz_reporter.h"
#include "platform/vek/store_identity.h"
#include "platform/vek/vek.h"
#include "reporter/catalogue.h"

namespace logs {

class QZLogsReporter : public qz::QZReporter {
 public:
  // Works on `system`, which must outlive the reporter.
  explicit QZLogsReporter(const platform::System& system);
  // Works on a system of its own.
  explicit QZLogsReporter(std::unique_ptr<platform::System> system);

  // "catalogue": "standard" (the default) or "linux"; "sourcesDirectory": a directory of
  // site drop-ins read after /etc/qzlogs/sources.d (Linux catalogue only). And, each
  // optional:
  //   "since", "until"  dates: only store messages of that time or later (earlier)
  //   "priority"        a number 0 to 7: only store messages of that level or more urgent
  //   "boot"            a text: only store messages of that boot (0, -N, N or an ID, as
  //                     vek::chooseBoot reads it; where it names no boot, none). Without
  //                     any store, the Linux catalogue's one boot is the kernel ring's, the
  //                     running one, and a choice of another is no problem: it gives none
  //   "only", "skip"    lists of name keys: walk only these entries, or all but these
  //   "isoDates", "utc" numbers, nonzero for yes: the store items' dates as ISO 8601 with
  //                     the offset (in UTC with "utc") instead of the locale's form
  // Other keys and values are ignored. After configure, before any update, the facts hold
  // "itemNames": the name keys of the chosen catalogue's entries, in its order, each once;
  // and "bootProblem", a line saying why, when "boot" names no boot of the store (the boot
  // is looked up here, once: the updates read the boot it named).
  void configure(const qz::PropertyValue& settings) override;

  // Returns the report dictionary of the base class, changed in place; nothing when the
  // base class gave none (the walk still runs and its items are discarded).
  qz::Dictionary* updateDictionary(qz::PropertyValue& hostObject) override;

  // After an update: "systemLogStore" ("journal", "native", or "none" when its system log
  // searches could open no store) and "systemLogStorePlace" (the store's folders, ", "
  // between them; empty for none), for the first store they opened; "itemNames"; and
  // "items": for each item by its name key (a key repeated by a later item, as panic reports
  // do, as "KEY#2", "KEY#3" and so on), a dictionary: for a system log item "messagesKept",
  // "messagesMore" (counted within the last batch), "messagesMoreCounted" (0 when there were more
  // than that), "oldestMessage" and "newestMessage" (dates, where a kept message has one)
  // and "levelRuns" (level and line count, one after the other, from the text's first line;
  // level -1 for none); for a file tail "bytesShown" and "bytesTotal". NULL before an update
  // and before configure.
  const qz::PropertyValue* reportFacts() const override;

 private:
  using ItemSink = std::function<void(std::optional<LogItem>)>;

  std::optional<LogItem> _dictionaryForLogPath(const Text& path, const Text& name,
                                               std::uint32_t maxSize) const;
  std::optional<LogItem> _dictionaryForCommand(const Text& command,
                                               const std::vector<Text>& arguments, const Text& name,
                                               std::uint64_t maxSize) const;
  std::optional<LogItem> _dictionaryForDiagnosticMessages() const;
  std::optional<LogItem> _dictionaryForVEKMessagesMaxSize(std::uint64_t maxSize) const;
  std::optional<LogItem> _dictionaryForKernelMessagesMaxSize(std::uint64_t maxSize) const;

  // One catalogue entry, each of its items handed to `sink` as soon as it is made.
  void collect(const SystemLogSource& source, const ItemSink& sink) const;
  void collect(const DiagnosticMessagesSource& source, const ItemSink& sink) const;
  void collect(const LogFileSource& source, const ItemSink& sink) const;
  void collect(const PanicReportsSource& source, const ItemSink& sink) const;
  void collect(const CommandSource& source, const ItemSink& sink) const;
  void collect(const RetriedCommandSource& source, const ItemSink& sink) const;
  void collect(const TailedFileSource& source, const ItemSink& sink) const;
  void collect(const NewestFilesSource& source, const ItemSink& sink) const;
  void collect(const TimedCommandSource& source, const ItemSink& sink) const;
  void collect(const KernelRingSource& source, const ItemSink& sink) const;
  void collect(const StoreSelectionSource& source, const ItemSink& sink) const;
  void collect(const BootListSource& source, const ItemSink& sink) const;
  void collect(const FailedUnitsSource& source, const ItemSink& sink) const;
  void collect(const CoredumpSource& source, const ItemSink& sink) const;

  // The entries of the Linux catalogue and then of the site sources, each problem of a
  // drop-in written as a log line.
  // `sayProblems` false: silently, for the names of the entries.
  std::vector<CatalogueEntry> linuxEntries(bool sayProblems = true) const;
  // The log line for a source that exists but cannot be read, with the reason.
  void noteUnreadable(const std::string& path, std::string_view what) const;
  // The log line for a journal this user may not read, when the store read is not it.
  void noteUnreadableJournal() const;
  std::optional<LogItem> bootErrorsItem(const StoreSelectionSource& source) const;
  std::optional<LogItem> previousBootItem(const StoreSelectionSource& source) const;
  std::optional<LogItem> unitMessagesItem(std::u16string_view unit, std::u16string_view name,
                                          std::uint64_t maxSize) const;

  // Whether the settings let the walk take the entry of this name key.
  bool walks(std::u16string_view nameKey) const;
  // The name keys of the chosen catalogue, as "itemNames" gives them.
  qz::List catalogueNames() const;
  // The item's facts under its name key, for the facts of the update.
  void noteItemFacts(const LogItem& item, qz::Dictionary facts) const;
  StoreItemOptions storeOptions() const;
  // The facts of a store item made with storeOptions(), and of a file tail, noted.
  void noteStoreItem(const std::optional<LogItem>& item) const;
  void noteFileItem(const std::optional<LogItem>& item, std::uint32_t maxSize) const;
  // A store selection of the Linux catalogue, with the settings' narrowing and date form.
  std::optional<LogItem> selectionItem(const std::vector<Conjunction>& conjunctions,
                                       std::u16string_view name, std::uint64_t maxSize,
                                       std::u16string_view label, std::string_view storeKind) const;
  // Finds the boot of "boot" in the default store; why not, when it cannot.
  std::optional<std::string> resolveBoot();

  // Notes the store a system log search opened (nothing: it opened none); the first store an
  // update opens is the one named.
  void noteStoreOpened(const std::optional<vek::StoreIdentity>& store) const;

  std::unique_ptr<platform::System> ownedSystem_;
  const platform::System& system_;
  // The host's choice, when it made one.
  std::optional<CatalogueChoice> catalogue_;
  std::optional<std::string> sourcesDirectory_;
  // What the current update's system log searches opened: nothing before the first search,
  // then the first store opened (nothing inside while none could be opened). Mutable because
  // the collecting methods only read the reporter, and the searches tell of their store there.
  mutable std::optional<std::optional<vek::StoreIdentity>> storeRead_;
  std::optional<qz::PropertyValue> facts_;

  // The narrowing settings.
  StoreNarrowing narrowing_;
  std::optional<std::string> bootChoice_;
  bool bootResolved_ = true;  // false: the boot asked for is none of the store's
  std::optional<std::vector<Text>> only_;
  std::vector<Text> skip_;
  bool isoDates_ = false;
  bool utc_ = false;
  // The facts of the items of the current update, and the keys they stand under.
  mutable qz::Dictionary itemFacts_;
  mutable ItemFactsKeys factsKeys_;
  mutable StoreItemFacts storeFacts_;
};

}  // namespace logs
