// Temporary directories under the system's temporary folder.
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qztest {

// Creates a uniquely named directory and gives tests ways to fill it, then deletes the tree when
// the object goes out of scope. Relative names are resolved by pathOf; writeScript builds on
// writeFile, which makes the parent folders first.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qztest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make every folder writable again first, in case a test took rights away.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so without the symlink test the permissions of a folder outside
    // the tree could be changed.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::pathOf(std::string_view relative) const {
  // Leading slashes are dropped, so "/home/tester" lands inside the directory as path_ +
  // "/home/tester".
  std::string rel(relative);
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  return path_ + "/" + rel;
}

std::string TempDir::makeDirectory(std::string_view relative) const {
  const std::string full = pathOf(relative);
  std::filesystem::create_directories(full);
  return full;
}

std::string TempDir::writeFile(std::string_view relative, std::string_view bytes) const {
  const std::string full = pathOf(relative);
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this check reports it too.
  if (!out) throw std::runtime_error("cannot write " + full);
  return full;
}

std::string TempDir::writeScript(std::string_view relative, std::string_view body) const {
  const std::string full = writeFile(relative, body);
  chmod(full.c_str(), 0755);
  return full;
}

}  // namespace qztest
