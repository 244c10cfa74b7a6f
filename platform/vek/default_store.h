// Which store vek_open_path(NULL, 0) opens. The platform's rule: the system journal when
// the journal open would read entries there (this machine's journal files, readable by the
// caller, holding entries); otherwise the native store in kDefaultStoreDirectory when that
// directory exists; otherwise none. Tests put the rule over places of their own, or a store of
// their own (or none), in its place. The plug-in never changes it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/errors/result.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/vek.h"
#include "platform/vek/vek_handle.h"

namespace vek {

inline constexpr const char* kDefaultStoreDirectory = "/var/log/vek";

enum class DefaultStoreKind { kJournal, kNative, kNone };

// Where the rule looks. Default-made, the platform's places.
struct DefaultStorePlaces {
  // The journal files are those in the folder named by the machine's id below each of these.
  std::vector<std::string> journalDirectories = journal::kSystemJournalDirectories;
  std::string machineIdFile = journal::kMachineIdFile;
  std::string nativeDirectory = kDefaultStoreDirectory;
  // Opens the journal over the files the rule found; for the platform, openJournalFiles.
  std::function<qz::Result<Handle>(std::vector<journal::FileSummary> files)> openJournal =
      [](std::vector<journal::FileSummary> files) { return openJournalFiles(std::move(files)); };
};

// The journal files the rule counts at `places`, which are exactly those the journal opens.
// Within a DefaultStoreRun, the run's one look at those places.
std::vector<journal::FileSummary> journalFilesAt(const DefaultStorePlaces& places);

// One run of a program over the default store (a report: its header and its items). For the
// lifetime of the object the rule looks at each set of journal places once, at the first
// call, and every later call meanwhile (the rule, the opens of the default store) reads that
// same look: each journal file's header is read once, and the newest files, which the walks
// reach, stay open from that read for the journal library. Entries added to those files
// meanwhile are still read; a file that appears meanwhile is not. Runs may nest; the
// outermost one's look holds until it ends.
class DefaultStoreRun {
 public:
  DefaultStoreRun();
  DefaultStoreRun(const DefaultStoreRun&) = delete;
  DefaultStoreRun& operator=(const DefaultStoreRun&) = delete;
  ~DefaultStoreRun();
};

// The store the rule picks at `places`; never the journal in a build without journal support.
// `DefaultStorePlaces{}` gives the machine's default store, as vek_open_path(NULL, 0) opens it
// outside tests.
DefaultStoreKind chooseDefaultStore(const DefaultStorePlaces& places);

// Opens the store the rule picks at `places`. The reason instead when there is none or it
// cannot be opened; a picked store that fails to open is not replaced by the next one.
qz::Result<Handle> openDefaultStoreAt(const DefaultStorePlaces& places);

// Opens the default store, or gives NULL when it cannot be opened.
using DefaultStoreOpener = std::function<vek_object*()>;

// Replaces the rule; returns the one it replaced. An empty opener restores the platform's.
DefaultStoreOpener exchangeDefaultStoreOpener(DefaultStoreOpener opener);

// Opens the default store by the rule in force: what vek_open_path(NULL, 0) gives.
vek_object* openDefaultStore();

// For the lifetime of the object the default store is `opener`'s; the previous rule comes
// back after.
class ScopedDefaultStoreOpener {
 public:
  explicit ScopedDefaultStoreOpener(DefaultStoreOpener opener);
  ScopedDefaultStoreOpener(const ScopedDefaultStoreOpener&) = delete;
  ScopedDefaultStoreOpener& operator=(const ScopedDefaultStoreOpener&) = delete;
  ~ScopedDefaultStoreOpener();

 private:
  DefaultStoreOpener previous_;
};

// For the lifetime of the object the default store is the native store in `directory`;
// an empty directory makes the default store one that cannot be opened.
class ScopedDefaultStore : public ScopedDefaultStoreOpener {
 public:
  explicit ScopedDefaultStore(std::string directory);
};

// For the lifetime of the object the default store is the journal in `directory`, opened as
// openJournalDirectory opens it.
class ScopedDefaultJournal : public ScopedDefaultStoreOpener {
 public:
  explicit ScopedDefaultJournal(std::string directory);
};

// For the lifetime of the object the default store is the one the platform's rule picks at
// `places`.
class ScopedDefaultStorePlaces : public ScopedDefaultStoreOpener {
 public:
  explicit ScopedDefaultStorePlaces(DefaultStorePlaces places);
};

}  // namespace vek
