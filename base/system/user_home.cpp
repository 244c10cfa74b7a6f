// The user's home from the user database, kept only when it is an absolute path.
#include "base/system/user_home.h"

#include <unistd.h>

namespace platform {

bool isUsableHome(std::string_view home) { return home.starts_with('/'); }

std::string homeOfUserEntry(const passwd* entry) {
  if (entry == nullptr || entry->pw_dir == nullptr) return std::string();
  std::string home(entry->pw_dir);
  return isUsableHome(home) ? home : std::string();
}

std::string userHomeDirectory() { return homeOfUserEntry(getpwuid(getuid())); }

}  // namespace platform
