// A reporter module for whole runs of qzreport on a fixture tree: the real reporter on a
// system whose root is $QZTEST_ROOT, with the native store in $QZTEST_ROOT/var/log/vek as the
// default store and $QZTEST_ROOT/var/log/DiagnosticMessages as the diagnostic store. Only
// tests and benchmarks load it; the real module reads no environment.
#include <cstdlib>
#include <string>

#include "platform/mobrey/mobrey_testing.h"
#include "platform/qzsupport/plugin_factory.h"
#include "platform/system/system.h"
#include "platform/text/utf8.h"
#include "platform/vek/default_store.h"
#include "reporter/qz_logs_reporter.h"

extern "C" __attribute__((visibility("default"))) qz::QZReporter* QZCreateReporter() {
  const char* root = std::getenv("QZTEST_ROOT");
  if (root == nullptr || *root == '\0') return nullptr;
  const std::string rootPath(root);
  try {
    // Kept for the life of the process, as the module is.
    static vek::ScopedDefaultStore store(rootPath + vek::kDefaultStoreDirectory);
    static mobrey::testing::ScopedDiagnosticMessagesDirectory diagnostics(
        platform::decodeUtf8Strict(rootPath + "/var/log/DiagnosticMessages").value_or(u""));
    return new logs::QZLogsReporter(platform::makePosixSystem(rootPath));
  } catch (...) {
    return nullptr;
  }
}
