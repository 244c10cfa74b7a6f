// A reporter module for whole runs of qzreport on a fixture tree: the real reporter on a
// system whose root is $QZTEST_ROOT, with the native store in $QZTEST_ROOT/var/log/vek as the
// default store (or, when $QZTEST_JOURNAL names a folder, the journal files in it) and
// $QZTEST_ROOT/var/log/DiagnosticMessages as the diagnostic store. Only tests, scripts and
// benchmarks load it; the real module reads no environment.
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "base/system/system.h"
#include "base/text/utf8.h"
#include "platform/mobrey/mobrey_testing.h"
#include "platform/qzsupport/plugin_factory.h"
#include "platform/vek/default_store.h"
#include "reporter/qz_logs_reporter.h"

namespace {

// An object made in place in static storage and never destroyed.
template <typename T>
class NoDestructor {
 public:
  template <typename... Arguments>
  void emplace(Arguments&&... arguments) {
    new (storage_) T(std::forward<Arguments>(arguments)...);
  }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

// The stores of the fixture, in place for the life of the process. The guards are never
// destroyed: the rule they replace is a static of its own, which may be gone by the time this
// module's statics would end, and a guard put back into it then would crash.
void useFixtureStores(const std::string& root) {
  static NoDestructor<vek::ScopedDefaultJournal> journalStore;
  static NoDestructor<vek::ScopedDefaultStore> nativeStore;
  static NoDestructor<mobrey::testing::ScopedDiagnosticMessagesDirectory> diagnostics;
  static bool done = false;
  if (done) return;
  done = true;
  const char* journal = std::getenv("QZTEST_JOURNAL");
  if (journal != nullptr && *journal != '\0') {
    journalStore.emplace(journal);
  } else {
    nativeStore.emplace(root + vek::kDefaultStoreDirectory);
  }
  diagnostics.emplace(
      platform::decodeUtf8Strict(root + "/var/log/DiagnosticMessages").value_or(u""));
}

}  // namespace

QZ_REPORTER_MODULE_INTERFACE();

extern "C" __attribute__((visibility("default"))) qz::QZReporter* QZCreateReporter() {
  const char* root = std::getenv("QZTEST_ROOT");
  if (root == nullptr || *root == '\0') return nullptr;
  try {
    useFixtureStores(root);
    return new logs::QZLogsReporter(platform::makePosixSystem(root));
  } catch (...) {
    return nullptr;
  }
}
