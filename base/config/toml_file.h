// One TOML configuration file, parsed into a table, or the one problem that made it
// unusable, located by file and line. Readers of settings (site sources, rules, site words)
// take their tables from here and report their own problems through problemAt, so every
// complaint about a configuration file reads the same.
//
//   config::TomlFile file = config::readTomlFile(files, "/etc/qzlogs/sources.d/10-web.conf");
//   if (!file.table) log.writeLine(file.problem->text());
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/config/config_problem.h"
#include "base/system/file_system.h"

namespace config {

// A configuration file larger than this is refused rather than read: settings are small, and
// a huge file in a drop-in directory must not cost the report its memory.
inline constexpr std::size_t kMaxConfigFileBytes = 1024 * 1024;

struct TomlFile {
  std::string path;
  std::optional<toml::table> table;      // set exactly when the file was read and parsed
  std::optional<ConfigProblem> problem;  // set exactly when it was not
};

// Parses `bytes` as TOML; `path` only names the file in a problem.
TomlFile parseToml(std::string_view bytes, const std::string& path);

// Reads the file through `files` (at most kMaxConfigFileBytes) and parses it.
TomlFile readTomlFile(const platform::FileSystem& files, const std::string& path);

// A problem at the line where `node` begins in `path` (line 0 when the node has no place,
// as for a table made by merging).
ConfigProblem problemAt(const std::string& path, const toml::node& node, std::string what);

}  // namespace config
