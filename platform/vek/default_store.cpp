// The rule for the default store, replaceable as a whole; the rule is copied out under the
// lock and run outside it, so an opener may itself open stores.
#include "platform/vek/default_store.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/vek/native_store.h"
#include "platform/vek/vek_objects.h"

namespace vek {
namespace {

// Decides which store opens by default and lets that decision be swapped for another opener. The
// built-in opener looks for journal files first and for the native directory second. While a
// DefaultStoreRun is alive, the journal files found are remembered by their places, so the choice
// and a later open work from the same list. One mutex guards the opener, another the run count and
// the remembered looks.
bool isDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

vek_object* openPlatformStore() { return releasedOrNull(openDefaultStoreAt(DefaultStorePlaces{})); }

// A static inside the function is built on first use, so the lock is ready even for a caller that
// runs during static initialisation.
std::mutex& ruleMutex() {
  static std::mutex mutex;
  return mutex;
}

DefaultStoreOpener& rule() {
  static DefaultStoreOpener opener = openPlatformStore;
  return opener;
}

}  // namespace

namespace {

// The looks of the runs in force: by places (the journal directories and the machine-id
// file), the files found there.
struct RunLooks {
  std::mutex mutex;
  // The number of DefaultStoreRun objects alive; looks gains entries only while it is above zero.
  int runs = 0;
  std::map<std::pair<std::vector<std::string>, std::string>, std::vector<journal::FileSummary>>
      looks;
};

RunLooks& runLooks() {
  static RunLooks looks;
  return looks;
}

std::vector<journal::FileSummary> lookAt(const DefaultStorePlaces& places) {
  return journal::machineJournalFiles(places.journalDirectories, places.machineIdFile);
}

}  // namespace

std::vector<journal::FileSummary> journalFilesAt(const DefaultStorePlaces& places) {
  if (!journalSupported()) return {};
  RunLooks& run = runLooks();
  // Held during the look itself, so a second thread asking for the same places in a run waits and
  // then finds the entry instead of looking again.
  std::lock_guard lock(run.mutex);
  if (run.runs == 0) return lookAt(places);
  auto key = std::make_pair(places.journalDirectories, places.machineIdFile);
  if (const auto found = run.looks.find(key); found != run.looks.end()) return found->second;
  // An empty list is kept too, so places without journal files are looked at once per run. Callers
  // get a copy and may move from it.
  return run.looks.emplace(std::move(key), lookAt(places)).first->second;
}

DefaultStoreRun::DefaultStoreRun() {
  RunLooks& run = runLooks();
  std::lock_guard lock(run.mutex);
  ++run.runs;
}

DefaultStoreRun::~DefaultStoreRun() {
  RunLooks& run = runLooks();
  std::lock_guard lock(run.mutex);
  // Runs may overlap: with two alive, the first to end leaves the count at 1 and the looks in
  // place.
  if (--run.runs == 0) run.looks.clear();
}

namespace {

DefaultStoreKind kindOf(bool hasJournalFiles, const DefaultStorePlaces& places) {
  // Journal files win even when the native directory exists as well.
  if (hasJournalFiles) return DefaultStoreKind::kJournal;
  if (isDirectory(places.nativeDirectory)) return DefaultStoreKind::kNative;
  return DefaultStoreKind::kNone;
}

}  // namespace

DefaultStoreKind chooseDefaultStore(const DefaultStorePlaces& places) {
  return kindOf(!journalFilesAt(places).empty(), places);
}

qz::Result<Handle> openDefaultStoreAt(const DefaultStorePlaces& places) {
  // One look serves both the choice and the open, so the journal opener gets the very files that
  // decided for it.
  std::vector<journal::FileSummary> files = journalFilesAt(places);
  switch (kindOf(!files.empty(), places)) {
    case DefaultStoreKind::kJournal:
      if (places.openJournal) return places.openJournal(std::move(files));
      break;
    case DefaultStoreKind::kNative:
      return openNativeStore(places.nativeDirectory);
    case DefaultStoreKind::kNone:
      break;
  }
  return qz::Error{"no default store: no journal, and no store directory at " +
                   places.nativeDirectory};
}

std::string takeReadProblems(vek_object* store) {
  // The kind must be checked first, because static_cast does not verify that the object is a
  // Store.
  if (store == nullptr || store->kind != ObjectKind::kStore) return "";
  return static_cast<Store*>(store)->takeReadProblems();
}

DefaultStoreOpener exchangeDefaultStoreOpener(DefaultStoreOpener opener) {
  // An empty opener brings back the built-in rule, so openDefaultStore has something to call.
  if (!opener) opener = openPlatformStore;
  std::lock_guard lock(ruleMutex());
  return std::exchange(rule(), std::move(opener));
}

vek_object* openDefaultStore() {
  DefaultStoreOpener opener;
  {
    std::lock_guard lock(ruleMutex());
    opener = rule();
  }
  return opener();
}

ScopedDefaultStoreOpener::ScopedDefaultStoreOpener(DefaultStoreOpener opener)
    : previous_(exchangeDefaultStoreOpener(std::move(opener))) {}

// Scopes must end in reverse order: if A is replaced by B and A ends first, the end of B puts A's
// opener back.
ScopedDefaultStoreOpener::~ScopedDefaultStoreOpener() {
  exchangeDefaultStoreOpener(std::move(previous_));
}

ScopedDefaultStore::ScopedDefaultStore(std::string directory)
    : ScopedDefaultStoreOpener(directory.empty()
                                   ? DefaultStoreOpener([]() -> vek_object* { return nullptr; })
                                   : DefaultStoreOpener([directory] {
                                       // The directory is captured by value, as the opener
                                       // outlives the constructor's parameter.
                                       return releasedOrNull(openNativeStore(directory));
                                     })) {}

ScopedDefaultJournal::ScopedDefaultJournal(std::string directory)
    : ScopedDefaultStoreOpener(
          [directory] { return releasedOrNull(openJournalDirectory(directory)); }) {}

ScopedDefaultStorePlaces::ScopedDefaultStorePlaces(DefaultStorePlaces places)
    : ScopedDefaultStoreOpener([places] { return releasedOrNull(openDefaultStoreAt(places)); }) {}

}  // namespace vek
