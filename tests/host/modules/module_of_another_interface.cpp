// A module of another build: its factory is there, but it names an interface other than this
// host's, so the host must refuse it without calling anything in it.
#include <cstdlib>

#include "platform/qzsupport/plugin_factory.h"

extern "C" __attribute__((visibility("default"))) const char QZReporterInterface[] =
    "0123456789abcdef";

extern "C" __attribute__((visibility("default"))) qz::QZReporter* QZCreateReporter() {
  std::abort();
}
