// The --output name's meaning: descriptor names, the protected-links rule, and the temporary
// name of a replacement, which must stay a valid file name however long the target's is.
#include "host/output/output_target.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/output/descriptor_output_stream.h"
#include "host/output/report_output.h"
#include "tests/support/temp_dir.h"

namespace qz {
namespace {

TEST(OutputTargetTest, DescriptorNamesStandForThisProcesssDescriptors) {
  const std::string self = "/proc/" + std::to_string(getpid()) + "/fd/";
  const std::string other = "/proc/" + std::to_string(getpid() + 1) + "/fd/1";
  struct Case {
    std::string name;
    std::optional<int> fd;
  } cases[] = {
      {"-", 1},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/stdin", 0},
      {"/dev/fd/1", 1},
      {"/dev/fd/17", 17},
      {"/proc/self/fd/4", 4},
      {"/proc/thread-self/fd/2", 2},
      {self + "3", 3},
      {other, std::nullopt},  // another process's descriptor is a path like any other
      {"/dev/fd/", std::nullopt},
      {"/dev/fd/1x", std::nullopt},
      {"/dev/fd/-1", std::nullopt},
      {"/dev/fd/99999999999999999999", std::nullopt},
      {"/dev/fdx", std::nullopt},
      {"--", std::nullopt},
      {"./-", std::nullopt},
      {"report.txt", std::nullopt},
      {"/dev/stdout/", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(descriptorNamed(c.name), c.fd);
  }
}

struct stat ownedBy(uid_t owner, mode_t mode) {
  struct stat st {};
  st.st_uid = owner;
  st.st_mode = mode;
  return st;
}

TEST(OutputTargetTest, ALinkInADirectoryOthersMayWriteIsFollowedOnlyForItsOwnerOrTheDirectorys) {
  constexpr uid_t kUser = 1000;
  constexpr uid_t kOwner = 1001;
  constexpr uid_t kStranger = 1002;
  constexpr uid_t kRoot = 0;
  struct Case {
    const char* name;
    struct stat link;
    struct stat directory;
    uid_t user;
    bool followed;
  } cases[] = {
      {"a stranger's link, sticky world-writable directory", ownedBy(kStranger, S_IFLNK | 0777),
       ownedBy(kRoot, S_IFDIR | 01777), kUser, false},
      {"a stranger's link, world-writable without sticky", ownedBy(kStranger, S_IFLNK | 0777),
       ownedBy(kOwner, S_IFDIR | 0777), kUser, false},
      {"a stranger's link, group-writable directory", ownedBy(kStranger, S_IFLNK | 0777),
       ownedBy(kOwner, S_IFDIR | 0775), kUser, false},
      {"a stranger's link followed by root, sticky directory", ownedBy(kStranger, S_IFLNK | 0777),
       ownedBy(kRoot, S_IFDIR | 01777), kRoot, false},
      {"the running user's own link", ownedBy(kUser, S_IFLNK | 0777),
       ownedBy(kRoot, S_IFDIR | 01777), kUser, true},
      {"the directory owner's link", ownedBy(kOwner, S_IFLNK | 0777),
       ownedBy(kOwner, S_IFDIR | 0777), kUser, true},
      {"root's link in root's shared directory", ownedBy(kRoot, S_IFLNK | 0777),
       ownedBy(kRoot, S_IFDIR | 01777), kUser, true},
      {"a stranger's link where only the owner may write", ownedBy(kStranger, S_IFLNK | 0777),
       ownedBy(kOwner, S_IFDIR | 0755), kUser, true},
      {"root's link in root's own directory", ownedBy(kRoot, S_IFLNK | 0777),
       ownedBy(kRoot, S_IFDIR | 0755), kRoot, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mayTrustEntry(c.link, c.directory, c.user), c.followed);
  }
}

TEST(OutputTargetTest, TheTemporaryNameStaysWithinTheLongestFileName) {
  const std::string longest(NAME_MAX, 'r');
  struct Case {
    std::string path;
    std::string pattern;
  } cases[] = {
      {"report.txt", ".report.txt.XXXXXX"},
      {"/srv/out/report.json", "/srv/out/.report.json.XXXXXX"},
      {"/" + std::string(247, 'a'), "/." + std::string(247, 'a') + ".XXXXXX"},
      {"d/" + std::string(248, 'b'), "d/." + std::string(247, 'b') + ".XXXXXX"},
      {"d/" + longest, "d/." + std::string(247, 'r') + ".XXXXXX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string pattern = temporaryPattern(c.path);
    EXPECT_EQ(pattern, c.pattern);
    EXPECT_LE(pattern.size() - pattern.rfind('/') - 1, static_cast<std::size_t>(NAME_MAX));
  }
}

// What a name stands for, through links of the running user's own: a descriptor's name
// reached through a link is that descriptor, a link is followed to the file it names, a new
// file may be made in a folder reached through a link, and a link that names nothing is an
// error, not a new file.
TEST(OutputTargetTest, LinksLeadToWhatTheyName) {
  namespace fs = std::filesystem;
  qztest::TempDir dir;
  dir.writeFile("out/report.txt", "old");
  fs::create_symlink("/dev/stdout", dir.pathOf("to-stdout"));
  fs::create_symlink(dir.pathOf("out"), dir.pathOf("folder"));
  fs::create_symlink("out/report.txt", dir.pathOf("latest"));
  fs::create_symlink("out/none.txt", dir.pathOf("dangling"));
  fs::create_symlink("/dev/null", dir.pathOf("sink"));
  struct Case {
    std::string name;
    OutputTarget::Kind kind;
    std::string path;  // for a file
  } cases[] = {
      {dir.pathOf("to-stdout"), OutputTarget::Kind::kDescriptor, ""},
      {dir.pathOf("latest"), OutputTarget::Kind::kReplace, dir.pathOf("out/report.txt")},
      {dir.pathOf("folder/new.txt"), OutputTarget::Kind::kReplace, dir.pathOf("out/new.txt")},
      {dir.pathOf("sink"), OutputTarget::Kind::kWriteInPlace, "/dev/null"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<OutputTarget> resolved = resolveOutputTarget(c.name);
    ASSERT_TRUE(resolved.ok()) << resolved.error();
    OutputTarget* target = &*resolved;
    EXPECT_EQ(target->kind, c.kind);
    EXPECT_EQ(target->shownName, c.name);
    if (c.kind == OutputTarget::Kind::kDescriptor) {
      EXPECT_GE(target->fd, 3);
      close(target->fd);
    } else {
      EXPECT_EQ(target->path, c.path);
    }
  }
  const Result<OutputTarget> dangling = resolveOutputTarget(dir.pathOf("dangling"));
  ASSERT_FALSE(dangling.ok());
  EXPECT_EQ(dangling.error(), reportWriteError("'" + dir.pathOf("dangling") + "'", ENOENT));
}

// A refused link further down a chain is named in the error line, and its name, which is
// the text of another user's link, reaches the terminal with its controls escaped.
TEST(OutputTargetTest, ARefusedLinkIsNamedWithItsControlCharactersEscaped) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  qztest::TempDir dir;
  const std::string shared = dir.makeDirectory("pub");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string planted = shared + "/x\x1b]0;owned\x07";
  std::filesystem::create_symlink(dir.pathOf("elsewhere"), planted);
  ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
  const std::string ours = dir.pathOf("report.json");
  std::filesystem::create_symlink(planted, ours);

  const Result<OutputTarget> resolved = resolveOutputTarget(ours);
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error(), "refusing to write report to '" + ours + "': the link '" + shared +
                                  "/x\\x1b]0;owned\\x07' belongs to another user in a directory "
                                  "others can write to");
}

}  // namespace
}  // namespace qz
