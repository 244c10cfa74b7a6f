// The protected-links rule on its own: which link a directory's mode and owners let a user
// follow. The walk itself is tested on real links with the file system that uses it.
#include "base/system/protected_links.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kAlice = 1000;
constexpr uid_t kMallory = 1001;

struct stat directoryOf(uid_t owner, mode_t mode) {
  struct stat info {};
  info.st_uid = owner;
  info.st_mode = S_IFDIR | mode;
  return info;
}

struct stat linkOf(uid_t owner) {
  struct stat info {};
  info.st_uid = owner;
  info.st_mode = S_IFLNK | 0777;
  return info;
}

TEST(ProtectedLinksTest, ALinkIsFollowedWhereNoOtherUserCanHavePutIt) {
  struct Case {
    const char* name;
    uid_t directoryOwner;
    mode_t directoryMode;
    uid_t linkOwner;
    uid_t follower;
    bool follows;
  };
  const Case cases[] = {
      {"root's link in root's closed directory", kRoot, 0755, kRoot, kRoot, true},
      {"anyone's link in a directory only its owner writes", kRoot, 0755, kMallory, kRoot, true},
      {"a directory only its owner reads and writes", kAlice, 0700, kMallory, kRoot, true},
      {"another's link in a sticky world-writable directory", kRoot, 01777, kMallory, kRoot, false},
      {"another's link in a world-writable directory without the sticky bit", kRoot, 0777, kMallory,
       kRoot, false},
      {"another's link in a directory only others may write", kRoot, 0753, kMallory, kRoot, false},
      {"another's link in a group-writable directory", kRoot, 0775, kMallory, kRoot, false},
      {"another's link in a group-writable sticky directory", kRoot, 01770, kMallory, kRoot, false},
      {"the follower's own link in a world-writable directory", kRoot, 01777, kAlice, kAlice, true},
      {"root's own link in a world-writable directory, followed by root", kRoot, 01777, kRoot,
       kRoot, true},
      {"root's link followed by another user in a world-writable directory", kAlice, 01777, kRoot,
       kMallory, false},
      {"the directory owner's link in the owner's group-writable directory", kAlice, 0775, kAlice,
       kRoot, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mayFollowLink(directoryOf(c.directoryOwner, c.directoryMode), linkOf(c.linkOwner),
                            c.follower),
              c.follows);
  }
}

}  // namespace
}  // namespace platform
