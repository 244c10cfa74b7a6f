// The one line --version prints, the same way for every program: its name, the project and
// the version the build was made from.
//
//   vek-query (qzlogs) 0.1 (git 1b4afd6)    built from a git checkout
//   vek-query (qzlogs) 0.1                  built from a tarball
#pragma once

#include <string>
#include <string_view>

namespace qz::cli {

std::string versionLine(std::string_view programName);

// The version alone, as the line gives it: "0.1 (git 1b4afd6)" or "0.1".
std::string versionText();

}  // namespace qz::cli
