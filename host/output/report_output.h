// Where the report goes: standard output, a descriptor, a file that is replaced only once the
// whole report is written (a temporary file beside it, renamed over it) so that a failure
// never leaves a half-written report behind, or a device or pipe written to where it stands.
// The report is written as it is rendered, through a fixed buffer, never held whole.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/errors/result.h"
#include "host/output/output_stream.h"
#include "host/output/output_target.h"

namespace qz {

// Writes the whole report to the stream it is given.
using ReportWriter = std::function<void(OutputStream&)>;

// Fails with a one-line reason.
Status writeToStandardOutput(const ReportWriter& render);

// Writes to a target of resolveOutputTarget; a descriptor target's descriptor is closed.
Status writeReportTo(OutputTarget& target, const ReportWriter& render);

// The hidden temporary name beside `path` that a replacement is written to first, pattern
// letters included: ".NAME.XXXXXX", with NAME cut so that the whole stays within NAME_MAX.
std::string temporaryPattern(const std::string& path);

}  // namespace qz
