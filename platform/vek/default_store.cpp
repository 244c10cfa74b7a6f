// The rule for the default store, replaceable as a whole; the rule is copied out under the
// lock and run outside it, so an opener may itself open stores.
#include "platform/vek/default_store.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/vek/native_store.h"

namespace vek {
namespace {

bool isSocket(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isJournalFile(const std::filesystem::directory_entry& entry) {
  std::error_code ignored;
  return entry.path().filename().string().ends_with(".journal") && entry.is_regular_file(ignored);
}

// Whether `directory` or a folder directly below it holds a journal file. The journal
// daemon keeps its files one folder down (a folder per machine); errors count as none.
bool holdsJournalFiles(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (isJournalFile(entry)) return true;
    std::error_code ignored;
    if (!entry.is_directory(ignored) || entry.is_symlink(ignored)) continue;
    for (const fs::directory_entry& inner : fs::directory_iterator(entry.path(), ignored)) {
      if (isJournalFile(inner)) return true;
    }
  }
  return false;
}

vek_object* openPlatformStore() { return openDefaultStoreAt(DefaultStorePlaces{}); }

std::mutex& ruleMutex() {
  static std::mutex mutex;
  return mutex;
}

DefaultStoreOpener& rule() {
  static DefaultStoreOpener opener = openPlatformStore;
  return opener;
}

}  // namespace

DefaultStoreKind chooseDefaultStore(const DefaultStorePlaces& places) {
  if (journalSupported()) {
    if (isSocket(places.journalSocket)) return DefaultStoreKind::kJournal;
    for (const std::string& directory : places.journalDirectories) {
      if (holdsJournalFiles(directory)) return DefaultStoreKind::kJournal;
    }
  }
  if (isDirectory(places.nativeDirectory)) return DefaultStoreKind::kNative;
  return DefaultStoreKind::kNone;
}

vek_object* openDefaultStoreAt(const DefaultStorePlaces& places, std::string* error) {
  switch (chooseDefaultStore(places)) {
    case DefaultStoreKind::kJournal:
      if (places.openJournal) return places.openJournal(error);
      break;
    case DefaultStoreKind::kNative:
      return openNativeStore(places.nativeDirectory, error);
    case DefaultStoreKind::kNone:
      break;
  }
  if (error != nullptr) {
    *error = "no default store: no journal, and no store directory at " + places.nativeDirectory;
  }
  return nullptr;
}

DefaultStoreOpener exchangeDefaultStoreOpener(DefaultStoreOpener opener) {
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

ScopedDefaultStoreOpener::~ScopedDefaultStoreOpener() {
  exchangeDefaultStoreOpener(std::move(previous_));
}

ScopedDefaultStore::ScopedDefaultStore(std::string directory)
    : ScopedDefaultStoreOpener(
          directory.empty()
              ? DefaultStoreOpener([]() -> vek_object* { return nullptr; })
              : DefaultStoreOpener([directory] { return openNativeStore(directory); })) {}

ScopedDefaultJournal::ScopedDefaultJournal(std::string directory)
    : ScopedDefaultStoreOpener([directory] { return openJournalDirectory(directory); }) {}

ScopedDefaultStorePlaces::ScopedDefaultStorePlaces(DefaultStorePlaces places)
    : ScopedDefaultStoreOpener([places] { return openDefaultStoreAt(places); }) {}

}  // namespace vek
