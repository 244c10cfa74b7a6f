// Where the report goes: standard output, or a file that is replaced only once the whole
// report is written (a temporary file beside it, renamed over it), so that a failure never
// leaves a half-written report behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz {

// Nothing on success, else a one-line reason.
std::optional<std::string> writeToStandardOutput(std::string_view bytes);
std::optional<std::string> replaceFileAtomically(const std::string& path, std::string_view bytes);

// The report at `path`: a regular file (or a new one) is replaced atomically; a symbolic
// link to one has its target replaced and stays a link; anything else that exists there (a
// terminal, a pipe, /dev/stdout, /dev/null) is written to directly, never replaced.
std::optional<std::string> writeReportFile(const std::string& path, std::string_view bytes);

}  // namespace qz
