// The protected-links rule on its own: which link a directory's mode and owners let a user
// follow; and the walk's answers on real links in a temporary directory (the file system
// that uses it tests what it reads through it).
#include "base/system/protected_links.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// Tests the link rule at two levels. The first test hands mayFollowLink made-up stat records, so
// it needs neither real files nor special rights; the user ids here serve only that table. The
// walk tests build real links in a temporary directory and look at which alternative
// walkWithProtectedLinks returns: a ResolvedPath for something found or about to be made, or a
// WalkStopped with the reason. Relative paths depend on the working directory, which the tests
// change through one helper and which the whole process shares.
constexpr uid_t kRoot = 0;
constexpr uid_t kAlice = 1000;
constexpr uid_t kMallory = 1001;

// Only the owner and the mode are filled in; all other fields stay zero, so the rule's answer can
// rest on nothing else.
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
  // The expected answers fit one rule: follow if neither group nor others may write to the
  // directory, or if the link belongs to the follower or to the directory's owner. For example,
  // 0775 & 022 leaves 020, so another user's link is refused, while 0755 & 022 leaves 0 and the
  // link's owner no longer matters. The sticky bit changes no answer: 01777 and 0777 both refuse.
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

// Runs `body` with `directory` as the working directory, then goes back.
template <typename Body>
void inDirectory(const std::string& directory, Body body) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  // A failed ASSERT inside a lambda returns from that lambda only, so the working directory is
  // still restored and the caller's loop goes on to its next case.
  body();
  std::filesystem::current_path(before);
}

TEST(ProtectedLinksWalkTest, TheWalkNamesWhatItFoundWithEachLinkReplacedByItsText) {
  namespace fs = std::filesystem;
  qztest::TempDir temp;
  temp.writeFile("data/report.txt", "x");
  fs::create_symlink(temp.pathOf("data"), temp.pathOf("absolute"));
  fs::create_symlink("data", temp.pathOf("relative"));
  // A relative link text is read from the directory that holds the link. Thus "relative/latest"
  // first becomes "data/latest" and then "data/report.txt", not a "report.txt" at the top.
  fs::create_symlink("report.txt", temp.pathOf("data/latest"));
  fs::create_symlink("missing", temp.pathOf("data/dangling"));
  // This link names itself, so following it can never end; the walk has to give up with ELOOP.
  fs::create_symlink("loop", temp.pathOf("loop"));
  struct Case {
    std::string path;
    bool relative;  // walked from the temporary directory
    // The result stays relative when the path and the link texts met are relative. An absolute
    // text restarts the walk at the root, which is why "./absolute/./latest" ends as an absolute
    // path.
    std::string found;
  } cases[] = {
      {temp.pathOf("data/report.txt"), false, temp.pathOf("data/report.txt")},
      {temp.pathOf("absolute/report.txt"), false, temp.pathOf("data/report.txt")},
      {temp.pathOf("relative/latest"), false, temp.pathOf("data/report.txt")},
      {"relative/latest", true, "data/report.txt"},
      {"./absolute/./latest", true, temp.pathOf("data/report.txt")},
      {"data", true, "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    inDirectory(c.relative ? temp.path() : "/", [&] {
      auto walk = walkWithProtectedLinks(c.path);
      const ResolvedPath* resolved = std::get_if<ResolvedPath>(&walk);
      ASSERT_NE(resolved, nullptr);
      EXPECT_TRUE(resolved->exists);
      EXPECT_EQ(resolved->path, c.found);
      // Opened while the working directory is still the one that a relative result was found from.
      const FileDescriptor opened(openResolved(*resolved, O_RDONLY));
      EXPECT_GE(opened.get(), 0) << "what was resolved opens";
    });
  }

  // Where a walk ends short, and why.
  struct Short {
    std::string path;
    // Lets only the final name be absent, and only in a folder that exists: "data/new.txt" passes,
    // but "gone/new.txt" fails at "gone".
    bool missingLastMayBeNew;
    int error;  // 0: a file to be made
  } shorts[] = {
      {temp.pathOf("data/new.txt"), false, ENOENT},
      {temp.pathOf("data/new.txt"), true, 0},
      {temp.pathOf("absolute/new.txt"), true, 0},
      {temp.pathOf("data/dangling"), true, ENOENT},  // a link's text names no file to make
      {temp.pathOf("gone/new.txt"), true, ENOENT},
      {temp.pathOf("data/report.txt/x"), true, ENOTDIR},
      {temp.pathOf("loop"), true, ELOOP},
      {"relative", false, ENOENT},  // from "/", where there is no such name
  };
  for (const Short& c : shorts) {
    SCOPED_TRACE(c.path + (c.missingLastMayBeNew ? " (may be new)" : ""));
    inDirectory("/", [&] {
      WalkOptions options;
      options.missingLastMayBeNew = c.missingLastMayBeNew;
      auto walk = walkWithProtectedLinks(c.path, options);
      if (c.error == 0) {
        const ResolvedPath* resolved = std::get_if<ResolvedPath>(&walk);
        ASSERT_NE(resolved, nullptr);
        EXPECT_FALSE(resolved->exists);
        // Both cases with error 0 end at this path, the second after "absolute" is replaced by its
        // text.
        EXPECT_EQ(resolved->path, temp.pathOf("data/new.txt"));
        return;
      }
      const WalkStopped* stopped = std::get_if<WalkStopped>(&walk);
      ASSERT_NE(stopped, nullptr);
      EXPECT_EQ(stopped->why, WalkStopped::Why::kError);
      EXPECT_EQ(stopped->error, c.error) << std::strerror(stopped->error);
    });
  }
}

TEST(ProtectedLinksWalkTest, AWalkStopsBeforeALinkWhereItsCallerSays) {
  namespace fs = std::filesystem;
  qztest::TempDir temp;
  fs::create_symlink("/dev/stdout", temp.pathOf("out"));
  fs::create_symlink(temp.pathOf("fd"), temp.pathOf("descriptors"));
  std::vector<std::string> seen;
  WalkOptions options;
  // Returning true ends the walk before the link is followed. The destination passed in is the
  // link's text with the rest of the path appended, so "descriptors/1" is announced as "fd/1"
  // under the temporary directory.
  options.stopBeforeLink = [&](const std::string& destination) {
    seen.push_back(destination);
    return destination.starts_with("/dev/");
  };
  for (const auto& [path, destination] :
       {std::pair{std::string("out"), std::string("/dev/stdout")},
        std::pair{std::string("descriptors/1"), temp.pathOf("fd/1")}}) {
    SCOPED_TRACE(path);
    // The callback holds a reference to this one vector across both rounds; without clearing,
    // front() would still show the first round's destination.
    seen.clear();
    std::variant<ResolvedPath, WalkStopped> walk;
    inDirectory(temp.path(), [&] { walk = walkWithProtectedLinks(path, options); });
    EXPECT_EQ(seen.front(), destination) << "told first where the link it met leads";
    if (destination.starts_with("/dev/")) {
      const WalkStopped* stopped = std::get_if<WalkStopped>(&walk);
      ASSERT_NE(stopped, nullptr);
      EXPECT_EQ(stopped->why, WalkStopped::Why::kStoppedBeforeLink);
      EXPECT_EQ(stopped->path, destination);
    } else {
      // Nothing was made at "fd", so ENOENT shows that a false answer let the walk continue
      // through the link.
      EXPECT_EQ(std::get<WalkStopped>(walk).error, ENOENT) << "went on, to no such folder";
    }
  }
}

TEST(ProtectedLinksWalkTest, AStrangersLinkAnywhereOnThePathIsRefusedAndNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  namespace fs = std::filesystem;
  qztest::TempDir temp;
  temp.writeFile("private/report.txt", "x");
  const std::string shared = temp.makeDirectory("shared");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  fs::create_symlink(temp.pathOf("private"), shared + "/planted");
  // lchown changes the link itself, where chown would follow it and change "private". The link's
  // owner is now neither the follower nor the owner of the world-writable directory, which are
  // both root.
  ASSERT_EQ(lchown((shared + "/planted").c_str(), 65534, 65534), 0);
  // This link belongs to the follower and may be followed, so the refusal has to come from the
  // second link, reached through its text.
  fs::create_symlink(shared + "/planted", temp.pathOf("ours"));
  for (const std::string& path :
       {shared + "/planted/report.txt", temp.pathOf("ours"), temp.pathOf("ours/report.txt")}) {
    SCOPED_TRACE(path);
    auto walk = walkWithProtectedLinks(path);
    const WalkStopped* stopped = std::get_if<WalkStopped>(&walk);
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->why, WalkStopped::Why::kRefusedLink);
    // The path reported is the refused link's own, even where the walk began at "ours".
    EXPECT_EQ(stopped->path, shared + "/planted");
  }
}

}  // namespace
}  // namespace platform
