// Drop-in files: listed through the file system boundary, picked by their names, applied in
// the byte order of those names (not the locale's, so the order is the same everywhere).
#include "base/config/drop_in_directory.h"

#include <algorithm>
#include <string_view>

namespace config {
namespace {

constexpr std::string_view kSuffix = ".conf";

bool isDropInName(std::string_view name) {
  // The size test comes first, so front() is never called on an empty name, and it is strict, so a
  // file called just ".conf" is refused.
  return name.size() > kSuffix.size() && name.front() != '.' && name.ends_with(kSuffix);
}

// Trailing slashes are dropped before one is added, so "/etc/x//" and "a.conf" give
// "/etc/x/a.conf". The root keeps its single slash and gives "/a.conf".
std::string joined(std::string directory, const std::string& name) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory + name;
}

}  // namespace

std::vector<std::string> dropInFiles(const platform::FileSystem& files,
                                     const std::string& directory) {
  std::optional<std::vector<std::string>> names = files.listDirectory(directory);
  if (!names) return {};
  std::erase_if(*names, [](const std::string& name) { return !isDropInName(name); });
  // The comparison is by characters, not by numbers: "10-a.conf" comes before "9-a.conf", so
  // prefixes need equal width to apply in numeric order.
  std::sort(names->begin(), names->end());
  std::vector<std::string> paths;
  paths.reserve(names->size());
  for (const std::string& name : *names) paths.push_back(joined(directory, name));
  return paths;
}

DropIns readDropInDirectory(const platform::FileSystem& files, const std::string& directory) {
  DropIns dropIns;
  for (const std::string& path : dropInFiles(files, directory)) {
    TomlFile file = readTomlFile(files, path);
    // Files with a problem are kept out of `files`, which is what lets mergedTable dereference
    // each table without a check.
    if (file.problem) {
      dropIns.problems.push_back(std::move(*file.problem));
    } else {
      dropIns.files.push_back(std::move(file));
    }
  }
  return dropIns;
}

// With {a = {x = 1, y = 2}} in `into` and {a = {y = 3}} in `later`, the recursion replaces only y
// and x stays 1.
void mergeTable(toml::table& into, const toml::table& later) {
  for (const auto& [key, value] : later) {
    toml::node* existing = into.get(key);
    if (existing != nullptr && existing->is_table() && value.is_table()) {
      mergeTable(*existing->as_table(), *value.as_table());
    } else {
      // This also covers a table meeting a plain value, in either direction: the later one wins
      // whole.
      into.insert_or_assign(key, value);
    }
  }
}

toml::table mergedTable(const DropIns& dropIns) {
  toml::table merged;
  for (const TomlFile& file : dropIns.files) mergeTable(merged, *file.table);
  return merged;
}

}  // namespace config
