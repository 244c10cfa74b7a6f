// The version line, from the project's name and version as the build configures them and
// the source tree's git description as the build finds it.
#include "base/options/version_line.h"

#include "build_version.h"

namespace qz::cli {

std::string versionText() {
  std::string version = QZ_PROJECT_VERSION;
  const std::string_view description = QZ_GIT_DESCRIPTION;
  if (!description.empty()) version += " (git " + std::string(description) + ")";
  return version;
}

std::string versionLine(std::string_view programName) {
  return std::string(programName) + " (" QZ_PROJECT_NAME ") " + versionText() + "\n";
}

}  // namespace qz::cli
