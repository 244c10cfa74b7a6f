// Parsing one TOML file with toml++: a parse error becomes the problem at the line it names;
// a file that cannot be read or is too large is a problem of the whole file (toml++ itself
// refuses bytes that are not UTF-8, at their line).
#include "base/config/toml_file.h"

#include <utility>

namespace config {
namespace {

TomlFile failed(const std::string& path, std::size_t line, std::string what) {
  TomlFile file;
  file.path = path;
  file.problem = ConfigProblem{path, line, std::move(what)};
  return file;
}

}  // namespace

TomlFile parseToml(std::string_view bytes, const std::string& path) {
  try {
    TomlFile file;
    file.path = path;
    file.table = toml::parse(bytes, std::string_view(path));
    return file;
  } catch (const toml::parse_error& error) {
    return failed(path, error.source().begin.line, std::string(error.description()));
  }
}

TomlFile readTomlFile(const platform::FileSystem& files, const std::string& path) {
  const std::optional<std::string> bytes = files.readFromOffset(path, 0, kMaxConfigFileBytes + 1);
  if (!bytes) return failed(path, 0, "cannot be read");
  if (bytes->size() > kMaxConfigFileBytes) {
    return failed(path, 0, "larger than " + std::to_string(kMaxConfigFileBytes) + " bytes");
  }
  return parseToml(*bytes, path);
}

ConfigProblem problemAt(const std::string& path, const toml::node& node, std::string what) {
  const toml::source_region& where = node.source();
  return ConfigProblem{path, static_cast<std::size_t>(where.begin.line), std::move(what)};
}

}  // namespace config
