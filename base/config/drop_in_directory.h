// A drop-in directory of configuration: every "*.conf" file directly in it, in the byte
// order of their names, so "10-base.conf" comes before "20-site.conf" and a later file
// overrides an earlier one. A bad file is one problem; the others are still read.
//
//   config::DropIns dropIns = config::readDropInDirectory(files, "/etc/qzlogs/sources.d");
//   for (const config::ConfigProblem& problem : dropIns.problems) log.writeLine(problem.text());
//   for (const config::TomlFile& file : dropIns.files) { ... *file.table ... }
#pragma once

#include <toml++/toml.h>

#include <string>
#include <vector>

#include "base/config/config_problem.h"
#include "base/config/toml_file.h"
#include "base/system/file_system.h"

namespace config {

// The paths of the directory's drop-in files in the order they apply: names ending in
// ".conf" (and more than that), not hidden (a leading "." marks an editor's or a package
// manager's temporary file), sorted by their bytes. Empty when the directory is missing
// or cannot be listed.
std::vector<std::string> dropInFiles(const platform::FileSystem& files,
                                     const std::string& directory);

struct DropIns {
  std::vector<TomlFile> files;          // the files that parsed, in order
  std::vector<ConfigProblem> problems;  // one per file that did not, in order
};

// Reads every drop-in file of the directory. A missing directory is no problem: it has no
// files.
DropIns readDropInDirectory(const platform::FileSystem& files, const std::string& directory);

// Puts `later` over `into`: a table in both is merged key by key, any other value of
// `later` (arrays included) replaces the one in `into`.
void mergeTable(toml::table& into, const toml::table& later);

// Every file's table merged over the one before, in order.
toml::table mergedTable(const DropIns& dropIns);

}  // namespace config
