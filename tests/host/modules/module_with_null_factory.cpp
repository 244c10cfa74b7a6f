// A loadable module whose reporter factory makes no reporter.
#include "platform/qzsupport/plugin_factory.h"

QZ_REPORTER_MODULE_INTERFACE();

extern "C" __attribute__((visibility("default"))) qz::QZReporter* QZCreateReporter() {
  return nullptr;
}
