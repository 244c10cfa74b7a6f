// The one function a reporter plug-in module exports: it makes the plug-in's reporter,
// which the host owns and deletes.
#pragma once

#include "platform/qzsupport/qz_reporter.h"

namespace qz {

using ReporterFactory = QZReporter* (*)();
inline constexpr const char* kReporterFactorySymbol = "QZCreateReporter";

}  // namespace qz
