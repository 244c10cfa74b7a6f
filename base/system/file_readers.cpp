// The readers of a file from its permission bits, its owner and its group, named through the
// user and group databases.
#include "base/system/file_readers.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

// Puts a file's read permissions into words. readingGroupsOfAccessList decodes an access list into
// group ids, which readersOf can take beside the stat result; readersOf then names the ids through
// userName and groupName and picks the phrase. An id that the database lookup does not name is
// shown as its number.
std::string userName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    // The return value copies the name, which points into buffer and would not outlive it.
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

std::vector<gid_t> readingGroupsOfAccessList(std::string_view list) {
  // A version word (2), then entries of a 16-bit tag, 16-bit permissions and a 32-bit id,
  // little-endian, as the kernel stores them.
  constexpr std::uint32_t kVersion = 2;
  constexpr std::uint16_t kGroup = 0x08;
  constexpr std::uint16_t kMask = 0x10;
  constexpr std::uint16_t kRead = 0x04;
  constexpr std::size_t kEntry = 8;
  const auto word16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(list[at]) |
                                      static_cast<unsigned char>(list[at + 1]) << 8);
  };
  const auto word32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(word16(at)) | static_cast<std::uint32_t>(word16(at + 2))
                                                        << 16;
  };
  // The size test comes first because word32(0) reads four bytes. It also keeps the loops below
  // inside the list: 28 bytes are the version and three whole entries.
  if (list.size() < 4 || (list.size() - 4) % kEntry != 0 || word32(0) != kVersion) return {};
  std::vector<gid_t> groups;
  // All permissions are on at the start, so a list without a mask entry limits nothing.
  std::uint16_t mask = 0x07;
  for (std::size_t at = 4; at < list.size(); at += kEntry) {
    // The mask gets a pass of its own because it may stand after the group entries it limits.
    if (word16(at) == kMask) mask = word16(at + 2);
  }
  for (std::size_t at = 4; at < list.size(); at += kEntry) {
    if (word16(at) == kGroup && (word16(at + 2) & mask & kRead) != 0) {
      groups.push_back(static_cast<gid_t>(word32(at + 4)));
    }
  }
  return groups;
}

std::string readersOf(const struct stat& info, const std::vector<gid_t>& listGroups) {
  if ((info.st_mode & S_IROTH) != 0) return "readable by everyone";
  const bool owner = (info.st_mode & S_IRUSR) != 0;
  std::vector<std::string> groups;
  if ((info.st_mode & S_IRGRP) != 0) groups.push_back(groupName(info.st_gid));
  for (const gid_t gid : listGroups) {
    const std::string name = groupName(gid);
    // Names are compared, not ids, so the file's own group is not repeated when the list has it
    // too.
    if (std::find(groups.begin(), groups.end(), name) == groups.end()) groups.push_back(name);
  }
  std::string named;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Three groups read "a, b and c", two read "a and b".
    if (i > 0) named += i + 1 == groups.size() ? " and " : ", ";
    named += groups[i];
  }
  const std::string theGroups =
      groups.empty() ? "" : (groups.size() == 1 ? "the group " : "the groups ") + named;
  if (owner && !groups.empty()) return "readable by " + userName(info.st_uid) + " and " + theGroups;
  if (owner) return "readable by " + userName(info.st_uid) + " only";
  if (!groups.empty()) return "readable by " + theGroups;
  return "readable by nobody but the superuser";
}

}  // namespace platform
