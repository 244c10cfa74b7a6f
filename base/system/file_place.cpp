// Names followed to their place: links read one by one, folders known by device and inode.
#include "base/system/file_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace platform {
namespace {

// As many links as the kernel follows on one name.
constexpr int kMaxLinks = 40;

struct Place {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
};

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<Place> placeOf(std::string path) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat entry {};
    if (lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
      std::string target(static_cast<std::size_t>(entry.st_size) + 1, '\0');
      const ssize_t n = readlink(path.c_str(), target.data(), target.size());
      if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
      target.resize(static_cast<std::size_t>(n));
      path = target.starts_with('/') ? target : folderOf(path) + "/" + target;
      continue;
    }
    struct stat folder {};
    if (stat(folderOf(path).c_str(), &folder) != 0) return std::nullopt;
    return Place{folder.st_dev, folder.st_ino, nameOf(path)};
  }
  return std::nullopt;
}

}  // namespace

bool samePlace(const std::string& a, const std::string& b) {
  const std::optional<Place> first = placeOf(a);
  const std::optional<Place> second = placeOf(b);
  if (!first || !second) return false;
  if (first->device == second->device && first->inode == second->inode) {
    return first->name == second->name || (first->name == "." && second->name == ".");
  }
  // One file under two names (a hard link) is one place too.
  struct stat x {
  }, y{};
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

}  // namespace platform
