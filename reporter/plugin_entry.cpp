// The plug-in module's one export: a reporter working on this machine.
#include "platform/qzsupport/plugin_factory.h"
#include "reporter/qz_logs_reporter.h"

extern "C" __attribute__((visibility("default"))) qz::QZReporter* QZCreateReporter() {
  try {
    return new logs::QZLogsReporter(platform::makePosixSystem());
  } catch (...) {
    return nullptr;
  }
}
