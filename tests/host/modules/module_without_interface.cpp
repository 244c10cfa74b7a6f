// A module from before modules named their interface: a factory alone, which the host must
// not call.
#include <cstdlib>

#include "platform/qzsupport/plugin_factory.h"

extern "C" __attribute__((visibility("default"))) qz::QZReporter* QZCreateReporter() {
  std::abort();
}
