// Where the report goes: standard output, or a file that is replaced only once the whole
// report is written (a temporary file beside it, renamed over it), so that a failure never
// leaves a half-written report behind. The report is written as it is rendered, through a
// fixed buffer, never held whole.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/output_stream.h"

namespace qz {

// Writes the whole report to the stream it is given.
using ReportWriter = std::function<void(OutputStream&)>;

// Nothing on success, else a one-line reason.
std::optional<std::string> writeToStandardOutput(const ReportWriter& render);
std::optional<std::string> replaceFileAtomically(const std::string& path,
                                                 const ReportWriter& render);

// The report at `path`: a regular file (or a new one) is replaced atomically; a symbolic
// link to one has its target replaced and stays a link; anything else that exists there (a
// terminal, a pipe, /dev/stdout, /dev/null) is written to directly, never replaced.
std::optional<std::string> writeReportFile(const std::string& path, const ReportWriter& render);

}  // namespace qz
