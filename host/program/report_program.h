// qzreport from its arguments to its exit status: read the options, load the reporter
// module, run one update on a fresh report and write the report in the chosen format.
// Errors are one line on standard error; the report alone goes to the output.
#pragma once

#include <string>
#include <vector>

namespace qz {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the module, the update or the output failed
inline constexpr int kExitUsage = 2;    // the arguments were not understood

// `arguments` excludes the program's name.
int runReportProgram(const std::vector<std::string>& arguments);

}  // namespace qz
