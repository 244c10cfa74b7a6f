// The plug-in module's one export: a reporter working on this machine.
#include "platform/qzsupport/plugin_factory.h"
#include "reporter/qz_logs_reporter.h"

QZ_REPORTER_MODULE_INTERFACE();

extern "C" __attribute__((visibility("default"))) qz::QZReporter* QZCreateReporter() {
  try {
    return new logs::QZLogsReporter(platform::makePosixSystem());
  } catch (...) {
    return nullptr;
  }
}
