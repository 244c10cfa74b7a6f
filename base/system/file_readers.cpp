// The readers of a file from its permission bits, its owner and its group, named through the
// user and group databases.
#include "base/system/file_readers.h"

#include <grp.h>
#include <pwd.h>

#include <vector>

namespace platform {
namespace {

std::string userName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return found->pw_name;
  }
  return "user " + std::to_string(uid);
}

std::string groupName(gid_t gid) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->gr_name != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
}

}  // namespace

std::string readersOf(const struct stat& info) {
  if ((info.st_mode & S_IROTH) != 0) return "readable by everyone";
  const bool owner = (info.st_mode & S_IRUSR) != 0;
  const bool group = (info.st_mode & S_IRGRP) != 0;
  if (owner && group) {
    return "readable by " + userName(info.st_uid) + " and the group " + groupName(info.st_gid);
  }
  if (owner) return "readable by " + userName(info.st_uid) + " only";
  if (group) return "readable by the group " + groupName(info.st_gid);
  return "readable by nobody but the superuser";
}

}  // namespace platform
