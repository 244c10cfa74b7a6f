// One update, from the host's call to its return: base class, "_splitPercentage", then the
// catalogue walk. A collector that yields nothing adds nothing and never stops the walk.
#include "reporter/qz_logs_reporter.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>

#include "base/text/file_name_text.h"
#include "base/text/utf8.h"
#include "collectors/command_output.h"
#include "collectors/diagnostic_messages.h"
#include "collectors/file_tail.h"
#include "collectors/system_log.h"
#include "platform/vek/boot_choice.h"
#include "platform/vek/default_store.h"
#include "platform/vek/vek_handle.h"

namespace logs {
namespace {

constexpr float kSplitPercentage = 0.2F;

std::vector<Text> textsOf(const std::vector<std::u16string_view>& views) {
  return {views.begin(), views.end()};
}

std::size_t contentsLength(const LogItem& item) {
  const qz::PropertyValue* contents = item.find(u"contents");
  const Text* text = contents != nullptr ? contents->text() : nullptr;
  return text != nullptr ? text->size() : 0;
}

// The part of a name after its last ".", or nothing when it has no ".".
std::optional<std::u16string_view> extensionOf(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return std::nullopt;
  return name.substr(dot + 1);
}

// The facts of the store an update read; no key when it searched no system log store.
qz::Dictionary storeFacts(const std::optional<std::optional<vek::StoreIdentity>>& storeRead) {
  qz::Dictionary facts;
  if (!storeRead) return facts;
  if (!*storeRead) {
    facts.set(u"systemLogStore", u"none");
    facts.set(u"systemLogStorePlace", Text());
    return facts;
  }
  const vek::StoreIdentity& store = **storeRead;
  Text place;
  for (const std::string& folder : store.folders) {
    if (!place.empty()) place += u", ";
    place += platform::decodeFileName(folder);
  }
  facts.set(u"systemLogStore", platform::decodeFileName(store.kind));
  facts.set(u"systemLogStorePlace", std::move(place));
  return facts;
}

Text joinPath(std::u16string_view directory, const Text& name) {
  while (!directory.empty() && directory.back() == u'/') directory.remove_suffix(1);
  return Text(directory) + u"/" + name;
}

// Runs one unit of the walk (a catalogue entry, or one panic report) so that whatever goes
// wrong inside it, an allocation that fails included, ends only that unit: it gives no item
// and the walk goes on with the next. This is the one place where failures are confined; the
// collectors let them pass. A thread's cancellation unwinds on, as it must.
template <typename Unit>
void confined(const Unit& unit) {
  try {
    unit();
  } catch (const abi::__forced_unwind&) {
    throw;
  } catch (...) {
  }
}

// The name key of the items a catalogue entry makes (of its first item, for an entry that
// makes items of two keys).
struct NameKeys {
  std::u16string_view operator()(const SystemLogSource& source) const {
    return source.selection == SystemLogSource::Selection::kAllMessages
               ? u"vek_messages_description"
               : u"kernel_log_description";
  }
  std::u16string_view operator()(const DiagnosticMessagesSource&) const {
    return u"diagnostic_messages_description";
  }
  std::u16string_view operator()(const KernelRingSource&) const {
    return u"kernel_log_description";
  }
  std::u16string_view operator()(const RetriedCommandSource& source) const {
    return source.first.name;
  }
  std::u16string_view operator()(const FailedUnitsSource& source) const {
    return source.command.name;
  }
  std::u16string_view operator()(const CoredumpSource& source) const { return source.records.name; }
  std::u16string_view operator()(const auto& source) const { return source.name; }
};

std::u16string_view nameKeyOf(const CatalogueEntry& entry) { return std::visit(NameKeys{}, entry); }

// A setting's date as whole seconds (rounded down); nothing for none or one not finite.
std::optional<std::int64_t> secondsSetting(const qz::Dictionary& settings,
                                           std::u16string_view key) {
  const qz::PropertyValue* value = settings.find(Text(key));
  const qz::Date* date = value != nullptr ? value->date() : nullptr;
  constexpr double kRange = 9.2e18;
  if (date == nullptr || !std::isfinite(date->secondsSince1970) ||
      std::fabs(date->secondsSince1970) > kRange) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(std::floor(date->secondsSince1970));
}

std::optional<std::uint64_t> numberSetting(const qz::Dictionary& settings,
                                           std::u16string_view key) {
  const qz::PropertyValue* value = settings.find(Text(key));
  const qz::Number* number = value != nullptr ? value->number() : nullptr;
  return number != nullptr ? number->unsignedValue() : std::nullopt;
}

std::optional<std::vector<Text>> namesSetting(const qz::Dictionary& settings,
                                              std::u16string_view key) {
  const qz::PropertyValue* value = settings.find(Text(key));
  const qz::List* list = value != nullptr ? value->list() : nullptr;
  if (list == nullptr) return std::nullopt;
  std::vector<Text> names;
  for (const qz::PropertyValue& name : *list) {
    if (const Text* text = name.text()) names.push_back(*text);
  }
  return names;
}

qz::Number count(std::uint64_t value) { return qz::Number(value); }

// A store item's facts as the host reads them.
qz::Dictionary storeItemFacts(const StoreItemFacts& facts) {
  qz::Dictionary dictionary;
  dictionary.set(u"messagesKept", count(facts.kept));
  dictionary.set(u"messagesMore", count(facts.more));
  dictionary.set(u"messagesMoreCounted", count(facts.moreCounted ? 1 : 0));
  if (facts.oldest) dictionary.set(u"oldestMessage", *facts.oldest);
  if (facts.newest) dictionary.set(u"newestMessage", *facts.newest);
  qz::List runs;
  for (const auto& [level, lines] : facts.levelRuns) {
    runs.emplace_back(qz::Number(static_cast<std::int32_t>(level)));
    runs.emplace_back(count(lines));
  }
  dictionary.set(u"levelRuns", std::move(runs));
  return dictionary;
}

// A file tail's facts: the bytes read of the file's size. A tail of no limit, or of a file
// within it, shows the whole file.
qz::Dictionary fileTailFacts(const LogItem& item, std::uint32_t maxSize) {
  qz::Dictionary facts;
  const qz::PropertyValue* size = item.find(u"byteSize");
  const qz::Number* number = size != nullptr ? size->number() : nullptr;
  const std::optional<std::uint64_t> total =
      number != nullptr ? number->unsignedValue() : std::nullopt;
  if (!total) return facts;
  facts.set(u"bytesShown", count(maxSize == 0 ? *total : std::min<std::uint64_t>(*total, maxSize)));
  facts.set(u"bytesTotal", count(*total));
  return facts;
}

}  // namespace

QZLogsReporter::QZLogsReporter(const platform::System& system) : system_(system) {}

QZLogsReporter::QZLogsReporter(std::unique_ptr<platform::System> system)
    : ownedSystem_(std::move(system)), system_(*ownedSystem_) {}

qz::Dictionary* QZLogsReporter::updateDictionary(qz::PropertyValue& hostObject) {
  // Both system log items read the journal files of one look, each file opened once.
  const vek::DefaultStoreRun storeRun;
  facts_.reset();
  storeRead_.reset();
  itemFacts_ = qz::Dictionary{};
  factsKeys_.clear();
  qz::Dictionary* report = QZReporter::updateDictionary(hostObject);
  if (report != nullptr) report->set(u"_splitPercentage", qz::Number(kSplitPercentage));

  // Taken after the last change to the report itself, so the pointer stays valid.
  qz::PropertyValue* itemsValue = report != nullptr ? report->find(u"_items") : nullptr;
  qz::List* items = itemsValue != nullptr ? itemsValue->list() : nullptr;
  const ItemSink append = [items](std::optional<LogItem> item) {
    if (item && items != nullptr) items->emplace_back(std::move(*item));
  };
  const auto walk = [&](const std::vector<CatalogueEntry>& entries) {
    for (const CatalogueEntry& entry : entries) {
      if (!walks(nameKeyOf(entry))) continue;
      confined([&] { std::visit([&](const auto& source) { collect(source, append); }, entry); });
    }
  };
  if (catalogue_ == CatalogueChoice::kLinux) {
    std::vector<CatalogueEntry> entries;
    confined([&] { entries = linuxEntries(); });
    walk(entries);
  } else {
    walk(sourceCatalogue());
  }
  qz::Dictionary facts = storeFacts(storeRead_);
  if (catalogue_) {
    facts.set(u"catalogue", catalogue_ == CatalogueChoice::kLinux ? u"linux" : u"standard");
  }
  facts.set(u"itemNames", catalogueNames());
  facts.set(u"items", std::move(itemFacts_));
  itemFacts_ = qz::Dictionary{};
  facts_.emplace(std::move(facts));
  return report;
}

void QZLogsReporter::configure(const qz::PropertyValue& settings) {
  const qz::Dictionary* dictionary = settings.dictionary();
  if (dictionary == nullptr) return;
  narrowing_ = StoreNarrowing{};
  narrowing_.since = secondsSetting(*dictionary, u"since");
  narrowing_.until = secondsSetting(*dictionary, u"until");
  if (const std::optional<std::uint64_t> level = numberSetting(*dictionary, u"priority")) {
    narrowing_.priority = static_cast<int>(std::min<std::uint64_t>(*level, 7));
  }
  bootChoice_.reset();
  bootResolved_ = true;
  if (const qz::PropertyValue* boot = dictionary->find(u"boot"); boot != nullptr && boot->text()) {
    bootChoice_ = platform::encodeUtf8Lossy(*boot->text());
  }
  only_ = namesSetting(*dictionary, u"only");
  skip_ = namesSetting(*dictionary, u"skip").value_or(std::vector<Text>{});
  isoDates_ = numberSetting(*dictionary, u"isoDates").value_or(0) != 0;
  utc_ = numberSetting(*dictionary, u"utc").value_or(0) != 0;
  if (const qz::PropertyValue* value = dictionary->find(u"catalogue"); value != nullptr) {
    if (const Text* text = value->text(); text != nullptr) {
      if (*text == u"linux") catalogue_ = CatalogueChoice::kLinux;
      if (*text == u"standard") catalogue_ = CatalogueChoice::kStandard;
    }
  }
  if (const qz::PropertyValue* value = dictionary->find(u"sourcesDirectory"); value != nullptr) {
    if (const Text* text = value->text(); text != nullptr) {
      sourcesDirectory_ = platform::encodeFileName(*text);
    }
  }
  qz::Dictionary facts;
  facts.set(u"itemNames", catalogueNames());
  if (bootChoice_) {
    if (std::optional<std::string> problem = resolveBoot()) {
      facts.set(u"bootProblem", platform::decodeUtf8Strict(*problem).value_or(Text()));
    }
  }
  facts_.emplace(std::move(facts));
}

std::optional<std::string> QZLogsReporter::resolveBoot() {
  narrowing_.bootId.reset();
  bootResolved_ = false;
  vek::Handle store(vek_open_path(nullptr, 0));
  if (!store && catalogue_ == CatalogueChoice::kLinux) {
    // Without a store the Linux catalogue's one source of a boot is the kernel's ring, which
    // holds the running boot alone: a choice of it takes all, any other none.
    if (const std::optional<std::string> running = currentBootId(system_.files())) {
      if (vek::chooseBoot({vek::Boot{*running}}, *bootChoice_)) {
        narrowing_.bootId = running;
        bootResolved_ = true;
      }
    }
    return std::nullopt;
  }
  if (!store) return "there is no system log store (no journal, and no /var/log/vek)";
  const qz::Result<std::vector<vek::Boot>> boots = vek::bootsOf(store.get());
  if (!boots) return "the system log store is the native store, which keeps no boots";
  const qz::Result<vek::Boot> boot = vek::chooseBoot(*boots, *bootChoice_);
  if (!boot) return boot.error();
  narrowing_.bootId = boot->id;
  bootResolved_ = true;
  return std::nullopt;
}

qz::List QZLogsReporter::catalogueNames() const {
  std::vector<CatalogueEntry> linux;
  if (catalogue_ == CatalogueChoice::kLinux) confined([&] { linux = linuxEntries(false); });
  qz::List names;
  for (const CatalogueEntry& entry :
       catalogue_ == CatalogueChoice::kLinux ? linux : sourceCatalogue()) {
    const Text name(nameKeyOf(entry));
    if (std::find_if(names.begin(), names.end(), [&](const qz::PropertyValue& value) {
          return *value.text() == name;
        }) == names.end()) {
      names.emplace_back(name);
    }
  }
  return names;
}

bool QZLogsReporter::walks(std::u16string_view nameKey) const {
  const auto named = [&](const std::vector<Text>& names) {
    return std::find(names.begin(), names.end(), nameKey) != names.end();
  };
  return (!only_ || named(*only_)) && !named(skip_);
}

StoreItemOptions QZLogsReporter::storeOptions() const {
  StoreItemOptions options;
  options.narrowing = narrowing_;
  options.isoDates = isoDates_;
  options.utc = utc_;
  options.facts = &storeFacts_;
  return options;
}

void QZLogsReporter::noteStoreItem(const std::optional<LogItem>& item) const {
  if (item) noteItemFacts(*item, storeItemFacts(storeFacts_));
}

void QZLogsReporter::noteFileItem(const std::optional<LogItem>& item, std::uint32_t maxSize) const {
  if (item) noteItemFacts(*item, fileTailFacts(*item, maxSize));
}

std::optional<LogItem> QZLogsReporter::selectionItem(const std::vector<Conjunction>& conjunctions,
                                                     std::u16string_view name,
                                                     std::uint64_t maxSize,
                                                     std::u16string_view label,
                                                     std::string_view storeKind) const {
  const vek::Handle queries = queryListOf(conjunctions, &narrowing_);
  if (!queries) return std::nullopt;
  storeFacts_ = StoreItemFacts{};
  // A boot asked for that names none of the store's boots: the items hold none of its messages.
  std::optional<LogItem> item = storeSelectionItem(
      system_, {queries.get(), name, bootResolved_ ? maxSize : 0, label, storeKind, storeOptions()},
      [this](const auto& store) { noteStoreOpened(store); });
  noteStoreItem(item);
  return item;
}

void QZLogsReporter::noteItemFacts(const LogItem& item, qz::Dictionary facts) const {
  const qz::PropertyValue* name = item.find(u"_name");
  if (name == nullptr || name->text() == nullptr) return;
  itemFacts_.set(factsKeys_.next(*name->text()), std::move(facts));
}

const qz::PropertyValue* QZLogsReporter::reportFacts() const { return facts_ ? &*facts_ : nullptr; }

void QZLogsReporter::noteStoreOpened(const std::optional<vek::StoreIdentity>& store) const {
  // A store opened wins over none, and the first store opened over later ones.
  if (!storeRead_ || (!*storeRead_ && store)) storeRead_.emplace(store);
}

void QZLogsReporter::collect(const SystemLogSource& source, const ItemSink& sink) const {
  std::optional<LogItem> item = source.selection == SystemLogSource::Selection::kAllMessages
                                    ? _dictionaryForVEKMessagesMaxSize(source.maxSize)
                                    : _dictionaryForKernelMessagesMaxSize(source.maxSize);
  sink(std::move(item));
}

void QZLogsReporter::collect(const DiagnosticMessagesSource& /*source*/,
                             const ItemSink& sink) const {
  sink(_dictionaryForDiagnosticMessages());
}

void QZLogsReporter::collect(const LogFileSource& source, const ItemSink& sink) const {
  std::optional<LogItem> item =
      _dictionaryForLogPath(Text(source.path), Text(source.name), source.maxSize);
  if (item) noteItemFacts(*item, fileTailFacts(*item, source.maxSize));
  sink(std::move(item));
}

void QZLogsReporter::collect(const PanicReportsSource& source, const ItemSink& sink) const {
  // The directory's bytes by the same rule as the paths joined to it.
  const std::optional<std::string> directory = platform::encodeFileName(source.directory);
  if (!directory) return;
  const std::optional<std::vector<std::string>> names = system_.files().listDirectory(*directory);
  if (!names) return;
  for (const std::string& rawName : *names) {
    confined([&] {
      // Decoded so that the joined path names this very file, whatever bytes its name holds.
      const Text name = platform::decodeFileName(rawName);
      if (extensionOf(name) != source.extension) return;
      std::optional<LogItem> item = _dictionaryForLogPath(joinPath(source.directory, name),
                                                          Text(source.name), source.maxSize);
      if (item) noteItemFacts(*item, fileTailFacts(*item, source.maxSize));
      sink(std::move(item));
    });
  }
}

void QZLogsReporter::collect(const CommandSource& source, const ItemSink& sink) const {
  sink(_dictionaryForCommand(Text(source.executable), textsOf(source.arguments), Text(source.name),
                             source.maxSize));
}

void QZLogsReporter::collect(const RetriedCommandSource& source, const ItemSink& sink) const {
  const CommandSource& first = source.first;
  std::optional<LogItem> item = _dictionaryForCommand(
      Text(first.executable), textsOf(first.arguments), Text(first.name), first.maxSize);
  // The second run replaces the first item even when it yields nothing.
  if (item && contentsLength(*item) >= source.retryFromLength) {
    item = _dictionaryForCommand(Text(first.executable), textsOf(source.retryArguments),
                                 Text(first.name), first.maxSize);
  }
  sink(std::move(item));
}

std::optional<LogItem> QZLogsReporter::_dictionaryForLogPath(const Text& path, const Text& name,
                                                             std::uint32_t maxSize) const {
  return fileTailItem(system_.files(), path, name, maxSize);
}

std::optional<LogItem> QZLogsReporter::_dictionaryForCommand(const Text& command,
                                                             const std::vector<Text>& arguments,
                                                             const Text& name,
                                                             std::uint64_t maxSize) const {
  return commandOutputItem(system_, command, arguments, name, maxSize);
}

std::optional<LogItem> QZLogsReporter::_dictionaryForDiagnosticMessages() const {
  return diagnosticMessagesItem(system_);
}

// Both system log items, of either catalogue, take the narrowing, and give their facts.
std::optional<LogItem> QZLogsReporter::_dictionaryForVEKMessagesMaxSize(
    std::uint64_t maxSize) const {
  // A boot that names none of the store's boots: the items hold none of its messages.
  storeFacts_ = StoreItemFacts{};
  std::optional<LogItem> item = vekMessagesItem(
      system_, bootResolved_ ? maxSize : 0, [this](const auto& store) { noteStoreOpened(store); },
      storeOptions());
  if (item) noteItemFacts(*item, storeItemFacts(storeFacts_));
  return item;
}

std::optional<LogItem> QZLogsReporter::_dictionaryForKernelMessagesMaxSize(
    std::uint64_t maxSize) const {
  storeFacts_ = StoreItemFacts{};
  std::optional<LogItem> item = kernelMessagesItem(
      system_, bootResolved_ ? maxSize : 0, [this](const auto& store) { noteStoreOpened(store); },
      storeOptions());
  if (item) noteItemFacts(*item, storeItemFacts(storeFacts_));
  return item;
}

}  // namespace logs
