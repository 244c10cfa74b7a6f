// Runs a built program as a child process for end-to-end tests, with its standard output
// and standard error captured whole, and reports how it ended.
#pragma once

#include <string>
#include <vector>

namespace qztest {

struct ChildResult {
  int exitStatus = -1;  // -1 when the child did not exit normally
  std::string standardOutput;
  std::string standardError;
};

// Runs `executable` with `arguments` (the program's name excluded), in `workingDirectory`
// when one is given.
ChildResult runChild(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory = "");

}  // namespace qztest
