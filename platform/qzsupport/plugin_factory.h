// What a reporter plug-in module exports: the function that makes the plug-in's reporter,
// which the host owns and deletes, and the name of the interface the module was built
// against, which the host checks before it calls anything.
#pragma once

#include "platform/qzsupport/qz_reporter.h"
#include "platform/qzsupport/reporter_interface_id.h"

namespace qz {

using ReporterFactory = QZReporter* (*)();
inline constexpr const char* kReporterFactorySymbol = "QZCreateReporter";

// A NUL-terminated text of the module's; this build's is kReporterInterfaceId.
inline constexpr const char* kReporterInterfaceSymbol = "QZReporterInterface";
inline constexpr char kReporterInterfaceId[] = QZ_REPORTER_INTERFACE_ID;

}  // namespace qz

// Written once in a module, beside its factory: exports the interface it is built against.
#define QZ_REPORTER_MODULE_INTERFACE()                                                 \
  extern "C" __attribute__((visibility("default"))) const char QZReporterInterface[] = \
      QZ_REPORTER_INTERFACE_ID
