// Path standardisation by components, in one pass over the path.
#include "base/system/path_standardization.h"

#include <vector>

#include "base/system/user_home.h"

namespace platform {
namespace {

bool startsWithHome(std::string_view path) { return path == "~" || path.starts_with("~/"); }

std::string expandHome(std::string_view path, std::string_view home) {
  if (startsWithHome(path)) {
    std::string expanded(home);
    // A home that ends in a slash gives a doubled one here, which standardComponents later drops
    // as an empty component.
    expanded.append(path.substr(1));
    return expanded;
  }
  return std::string(path);
}

// The views point into `path`, so its characters must outlive the result; standardizePath keeps
// the expanded string in a local until the output is built.
std::vector<std::string_view> standardComponents(std::string_view path, bool absolute) {
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view component = path.substr(start, slash - start);
    start = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // A kept ".." is not taken away by a later one: "a/../../b" drops "a", then keeps the second
      // ".." and ends as "../b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (absolute) continue;  // the parent of the root is the root
    }
    kept.push_back(component);
  }
  return kept;
}

}  // namespace

std::optional<std::string> standardizePath(std::string_view path, std::string_view home) {
  if (path.empty()) return std::string();
  // This comes before the expansion because an empty home would turn "~/x" into "/x", which names
  // another file.
  if (startsWithHome(path) && !isUsableHome(home)) return std::nullopt;
  const std::string expanded = expandHome(path, home);
  const bool absolute = expanded.starts_with('/');
  const std::vector<std::string_view> kept = standardComponents(expanded, absolute);
  if (kept.empty()) return absolute ? "/" : ".";
  std::string out;
  out.reserve(expanded.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (absolute || i > 0) out.push_back('/');
    out.append(kept[i]);
  }
  return out;
}

}  // namespace platform
