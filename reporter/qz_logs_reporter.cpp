// One update, from the host's call to its return: base class, "_splitPercentage", then the
// catalogue walk. A collector that yields nothing adds nothing and never stops the walk.
#include "reporter/qz_logs_reporter.h"

#include <cxxabi.h>

#include "base/text/file_name_text.h"
#include "collectors/command_output.h"
#include "collectors/diagnostic_messages.h"
#include "collectors/file_tail.h"
#include "collectors/system_log.h"
#include "platform/vek/default_store.h"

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

}  // namespace

QZLogsReporter::QZLogsReporter(const platform::System& system) : system_(system) {}

QZLogsReporter::QZLogsReporter(std::unique_ptr<platform::System> system)
    : ownedSystem_(std::move(system)), system_(*ownedSystem_) {}

qz::Dictionary* QZLogsReporter::updateDictionary(qz::PropertyValue& hostObject) {
  // Both system log items read the journal files of one look, each file opened once.
  const vek::DefaultStoreRun storeRun;
  facts_.reset();
  storeRead_.reset();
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
    facts.set(u"catalogue", catalogue_ == CatalogueChoice::kLinux ? u"linux" : u"specified");
  }
  facts_.emplace(std::move(facts));
  return report;
}

void QZLogsReporter::configure(const qz::PropertyValue& settings) {
  const qz::Dictionary* dictionary = settings.dictionary();
  if (dictionary == nullptr) return;
  if (const qz::PropertyValue* value = dictionary->find(u"catalogue"); value != nullptr) {
    if (const Text* text = value->text(); text != nullptr) {
      if (*text == u"linux") catalogue_ = CatalogueChoice::kLinux;
      if (*text == u"specified") catalogue_ = CatalogueChoice::kSpecified;
    }
  }
  if (const qz::PropertyValue* value = dictionary->find(u"sourcesDirectory"); value != nullptr) {
    if (const Text* text = value->text(); text != nullptr) {
      sourcesDirectory_ = platform::encodeFileName(*text);
    }
  }
}

const qz::PropertyValue* QZLogsReporter::reportFacts() const { return facts_ ? &*facts_ : nullptr; }

void QZLogsReporter::noteStoreOpened(const std::optional<vek::StoreIdentity>& store) const {
  // A store opened wins over none, and the first store opened over later ones.
  if (!storeRead_ || (!*storeRead_ && store)) storeRead_.emplace(store);
}

void QZLogsReporter::collect(const SystemLogSource& source, const ItemSink& sink) const {
  sink(source.selection == SystemLogSource::Selection::kAllMessages
           ? _dictionaryForVEKMessagesMaxSize(source.maxSize)
           : _dictionaryForKernelMessagesMaxSize(source.maxSize));
}

void QZLogsReporter::collect(const DiagnosticMessagesSource& /*source*/,
                             const ItemSink& sink) const {
  sink(_dictionaryForDiagnosticMessages());
}

void QZLogsReporter::collect(const LogFileSource& source, const ItemSink& sink) const {
  sink(_dictionaryForLogPath(Text(source.path), Text(source.name), source.maxSize));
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
      sink(_dictionaryForLogPath(joinPath(source.directory, name), Text(source.name),
                                 source.maxSize));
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

vek_object* QZLogsReporter::_copyResponseForDiagnosticMessagesQuery(vek_object* query) const {
  return copyResponseForDiagnosticMessagesQuery(query);
}

Text QZLogsReporter::_stringForDiagnosticMessagesResponse(
    vek_object* response, std::optional<qz::Date>* lastModified) const {
  return stringForDiagnosticMessagesResponse(response, lastModified);
}

std::optional<LogItem> QZLogsReporter::_dictionaryForDiagnosticMessages() const {
  return diagnosticMessagesItem(system_);
}

Text QZLogsReporter::_stringWithResultsOfVEKQuery(vek_object* query, std::uint64_t maxSize,
                                                  std::optional<qz::Date>* lastModified) const {
  return stringWithResultsOfVEKQuery(system_, query, maxSize, lastModified);
}

std::optional<LogItem> QZLogsReporter::_dictionaryForVEKMessagesMaxSize(
    std::uint64_t maxSize) const {
  return vekMessagesItem(system_, maxSize, [this](const auto& store) { noteStoreOpened(store); });
}

std::optional<LogItem> QZLogsReporter::_dictionaryForKernelMessagesMaxSize(
    std::uint64_t maxSize) const {
  return kernelMessagesItem(system_, maxSize,
                            [this](const auto& store) { noteStoreOpened(store); });
}

}  // namespace logs
