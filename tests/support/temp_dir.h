// A temporary directory for one test, removed with everything in it when the test ends.
#pragma once

#include <string>
#include <string_view>

namespace qztest {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  // The absolute path of `relative` inside the directory.
  std::string pathOf(std::string_view relative) const;

  // Writes a file (making its parent directories) and returns its absolute path.
  std::string writeFile(std::string_view relative, std::string_view bytes) const;
  // Writes an executable script (mode 0755) and returns its absolute path.
  std::string writeScript(std::string_view relative, std::string_view body) const;
  std::string makeDirectory(std::string_view relative) const;

 private:
  std::string path_;
};

}  // namespace qztest
