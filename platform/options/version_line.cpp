// The version line, from the project's name and version as the build configures them.
#include "platform/options/version_line.h"

namespace qz::cli {

std::string versionLine(std::string_view programName) {
  return std::string(programName) + " (" QZ_PROJECT_NAME ") " QZ_PROJECT_VERSION "\n";
}

}  // namespace qz::cli
