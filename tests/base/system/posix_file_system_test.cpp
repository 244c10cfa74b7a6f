// The POSIX file system: attributes of what a path resolves to, reads from an offset that
// hold only the bytes asked for, and nothing (never a wait) for what is not a regular file.
#include "base/system/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/system/file_readers.h"
#include "tests/support/bounded_call.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Exercises the POSIX file system class on real files, links, FIFOs and a socket, made in a
// temporary directory that serves as its root, and on a few paths of the machine itself. Tests on
// the fixture build a small tree through `root_`, then question `files_` with paths as seen from
// inside that root, so the prefix has to be added on the way. An empty optional means nothing
// could be given, an empty string a successful read of no bytes, and the checks keep the two
// apart. The tests without the fixture pass modes, owners and access list bytes straight to the
// functions under test.
constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

// Sets access and modification time to the same instant. With `ofTheLinkItself` the flag stops
// utimensat from following a final link, so the link gets a time of its own and its target keeps
// the one it had.
void setModified(const std::string& path, std::int64_t seconds, long nanoseconds,
                 bool ofTheLinkItself = false) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, ofTheLinkItself ? AT_SYMLINK_NOFOLLOW : 0), 0)
      << std::strerror(errno);
}

// A file of `size` bytes whose last bytes are `tail` and whose rest is a hole.
void writeSparseFile(const std::string& path, std::uint64_t size, std::string_view tail) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  // The length is set first and only the end is then written, which leaves the hole. For a size of
  // 4294967306 and a tail of ten bytes the write lands at 4294967296; `size` must not be smaller
  // than the tail, or the unsigned subtraction wraps.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0) << std::strerror(errno);
  ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())),
            static_cast<ssize_t>(tail.size()));
  close(fd);
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // Must stay declared before `files_`, whose initializer asks it for its path: members are built
  // in the order of their declaration.
  qztest::TempDir root_;
  PosixFileSystem files_{root_.path(), "/home/tester"};
};

TEST_F(PosixFileSystemTest, PlacesTheReportedNamespaceUnderItsRoot) {
  root_.writeFile("var/log/mail.log", "hello");
  EXPECT_EQ(files_.hostPath("/var/log/mail.log"), root_.pathOf("var/log/mail.log"));
  EXPECT_EQ(files_.readFromOffset("/var/log/mail.log", 0, platform::kToTheEnd),
            std::optional<std::string>("hello"));
  EXPECT_EQ(files_.homeDirectory(), "/home/tester");
  EXPECT_EQ(PosixFileSystem("/").hostPath("/var/log/mail.log"), "/var/log/mail.log");
}

TEST_F(PosixFileSystemTest, AHomeThatIsNotAbsoluteIsNoHome) {
  // None of these starts with a slash, so each would mean something different in every working
  // directory. "~" is no exception, since only a shell expands it; the system takes it as an
  // ordinary name.
  for (const char* home : {"home/tester", ".", "~"}) {
    SCOPED_TRACE(home);
    EXPECT_EQ(PosixFileSystem(root_.path(), home).homeDirectory(), "");
  }
}

TEST_F(PosixFileSystemTest, AttributesAreThoseOfTheFileTheLinksLeadTo) {
  root_.writeFile("logs/real.log", "12345");
  // The 500000000 nanoseconds become the .5 of the expected date, a fraction that a double holds
  // exactly. A result cut to whole seconds would fail the comparison.
  setModified(root_.pathOf("logs/real.log"), 1700000000, 500000000);
  ASSERT_EQ(symlink("real.log", root_.pathOf("logs/link1.log").c_str()), 0);
  // The first link has a relative target, looked up from the link's own directory, and this one an
  // absolute target, so the path link2, link1, real.log covers both kinds in one chain.
  ASSERT_EQ(symlink(root_.pathOf("logs/link1.log").c_str(), root_.pathOf("logs/link2.log").c_str()),
            0);
  // The link is given an older time than the file, so attributes taken from the link would show
  // 1600000000 and be noticed.
  setModified(root_.pathOf("logs/link2.log"), 1600000000, 0, /*ofTheLinkItself=*/true);
  ASSERT_EQ(symlink("logs", root_.pathOf("linked-dir").c_str()), 0);

  for (const char* path : {"/logs/real.log", "/logs/link2.log", "/linked-dir/link1.log"}) {
    SCOPED_TRACE(path);
    const std::optional<FileAttributes> attributes = files_.attributesOfResolvedPath(path);
    ASSERT_TRUE(attributes.has_value());
    EXPECT_EQ(attributes->size, 5U);
    EXPECT_EQ(attributes->modified, qz::Date{1700000000.5});
  }
}

// The protected-links rule on real links: a link that another user could have planted (in a
// directory writable by others than its owner) is not followed, wherever it stands on the
// path; one that could not have been (root's, in a directory only root writes) leads on as
// before. Owners other than the running user need the superuser to set.
TEST_F(PosixFileSystemTest, FollowsOnlyLinksNoOtherUserCanHavePlanted) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another owner need the superuser";
  constexpr uid_t kRoot = 0;
  constexpr uid_t kNobody = 65534;
  const auto directory = [this](const std::string& relative, mode_t mode, uid_t owner) {
    root_.makeDirectory(relative);
    // The mode is set after creation because mkdir takes away the bits of the umask: with a umask
    // of 022, a wish for 01777 would end as 01755 and the directory would no longer be writable by
    // others.
    ASSERT_EQ(chmod(root_.pathOf(relative).c_str(), mode), 0) << std::strerror(errno);
    ASSERT_EQ(chown(root_.pathOf(relative).c_str(), owner, owner), 0) << std::strerror(errno);
  };
  const auto link = [this](const std::string& relative, const std::string& target, uid_t owner) {
    ASSERT_EQ(symlink(target.c_str(), root_.pathOf(relative).c_str()), 0) << std::strerror(errno);
    // lchown changes the owner of the link itself. chown would follow it, change the target and
    // leave the link with root, and the case would then test the wrong owner.
    ASSERT_EQ(lchown(root_.pathOf(relative).c_str(), owner, owner), 0) << std::strerror(errno);
  };
  struct Case {
    const char* name;
    // Makes the directories and links of one case. The loop calls it once the previous case's tree
    // is gone and private/shadow is in place.
    std::function<void()> plant;
    const char* path;
    bool followed;
    // Rows that leave this out are read as files; with true the path is listed instead.
    bool isDirectory = false;
  };
  const std::vector<Case> cases = {
      {"root's link in a directory only root writes",
       [&] {
         directory("reports", 0755, kRoot);
         link("reports/a.panic", "../private/shadow", kRoot);
       },
       "/reports/a.panic", true},
      {"another user's link in a directory only root writes",
       [&] {
         directory("reports", 0755, kRoot);
         // A foreign owner alone is no ground for refusal. In root's directory of mode 0755 only
         // root can add a name, so this link cannot have been slipped in by the user who owns it.
         link("reports/a.panic", "../private/shadow", kNobody);
       },
       "/reports/a.panic", true},
      {"another user's link in a sticky world-writable directory",
       [&] {
         directory("reports", 01777, kRoot);
         // Mode 01777 lets everyone add names, and the link's owner, 65534, is not the directory's
         // owner, 0, so the link counts as planted.
         link("reports/a.panic", "../private/shadow", kNobody);
       },
       "/reports/a.panic", false},
      {"another user's link in a world-writable directory without the sticky bit",
       [&] {
         directory("reports", 0777, kRoot);
         link("reports/a.panic", "../private/shadow", kNobody);
       },
       "/reports/a.panic", false},
      {"another user's link in a group-writable directory",
       [&] {
         directory("reports", 0775, kRoot);
         // The group's write bit is enough: 0775 gives others no writing, yet the link is refused
         // as in the 0777 case.
         link("reports/a.panic", "../private/shadow", kNobody);
       },
       "/reports/a.panic", false},
      {"a link with an absolute target, planted",
       [&] {
         directory("reports", 01777, kRoot);
         link("reports/a.panic", root_.pathOf("private/shadow"), kNobody);
       },
       "/reports/a.panic", false},
      {"the directory owner's link in that owner's world-writable directory",
       [&] {
         directory("reports", 01777, kNobody);
         // Mode and link owner are those of the refused sticky case; what differs is that the
         // directory belongs to 65534 too. A link made by the directory's own owner is followed.
         link("reports/a.panic", "../private/shadow", kNobody);
       },
       "/reports/a.panic", true},
      {"a planted link in the middle of the path",
       [&] {
         directory("pub", 01777, kRoot);
         // The final name, shadow, is a plain file and the link is the component before it. A
         // check of the last component alone would let this path through.
         link("pub/logs", "../private", kNobody);
       },
       "/pub/logs/shadow", false},
      {"root's link that leads on through a planted one",
       [&] {
         directory("reports", 0755, kRoot);
         directory("pub", 01777, kRoot);
         link("reports/a.panic", "../pub/x", kRoot);
         // The first link would be followed on its own, being root's in a directory of mode 0755.
         // Its target is a second link, judged by its own directory, so one planted link anywhere
         // in the chain ends the resolution.
         link("pub/x", "../private/shadow", kNobody);
       },
       "/reports/a.panic", false},
      {"a planted link to a directory, listed",
       [&] {
         directory("pub", 01777, kRoot);
         link("pub/reports", "../private", kNobody);
       },
       "/pub/reports", false, true},
      {"root's link to a directory, listed",
       [&] {
         directory("pub", 01777, kRoot);
         link("pub/reports", "../private", kRoot);
       },
       "/pub/reports", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // symlink fails on a name that exists, so each case starts without the directories of the one
    // before. remove_all deletes links themselves and does not follow them.
    for (const char* top : {"reports", "pub", "private"})
      std::filesystem::remove_all(root_.pathOf(top));
    root_.writeFile("private/shadow", "secret");
    ASSERT_EQ(chmod(root_.pathOf("private/shadow").c_str(), 0600), 0);
    c.plant();
    const std::optional<FileAttributes> attributes = files_.attributesOfResolvedPath(c.path);
    if (c.isDirectory) {
      EXPECT_EQ(attributes.has_value(), c.followed);
      EXPECT_EQ(files_.listDirectory(c.path),
                c.followed ? std::optional<std::vector<std::string>>({"shadow"}) : std::nullopt);
      continue;
    }
    // Six is the length of "secret". Both sides are optionals, so a refusal and a wrong size fail
    // in the same comparison and missing attributes are never dereferenced.
    EXPECT_EQ(attributes ? std::optional<std::uint64_t>(attributes->size) : std::nullopt,
              c.followed ? std::optional<std::uint64_t>(6) : std::nullopt);
    EXPECT_EQ(files_.readFromOffset(c.path, 0, kToTheEnd),
              c.followed ? std::optional<std::string>("secret") : std::nullopt);
  }
}

TEST_F(PosixFileSystemTest, LinksInALoopLeadNowhere) {
  // Two links that point at each other and one that points at itself. The path /a/below puts the
  // loop in the middle, where it has to be noticed before the last name is reached.
  ASSERT_EQ(symlink("b", root_.pathOf("a").c_str()), 0);
  ASSERT_EQ(symlink("a", root_.pathOf("b").c_str()), 0);
  ASSERT_EQ(symlink("c", root_.pathOf("c").c_str()), 0);
  for (const char* path : {"/a", "/c", "/a/below"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(files_.attributesOfResolvedPath(path), std::nullopt);
    EXPECT_EQ(files_.readFromOffset(path, 0, kToTheEnd), std::nullopt);
    EXPECT_EQ(files_.listDirectory(path), std::nullopt);
  }
}

TEST_F(PosixFileSystemTest, AttributesOfWhatCannotBeResolvedAreNothing) {
  root_.writeFile("file", "x");
  ASSERT_EQ(symlink("nowhere", root_.pathOf("dangling").c_str()), 0);
  // The explicit length of 10 keeps the NUL in the string: five characters of "/file", the NUL and
  // four of "tail". Built from the literal alone, the string would end at "/file", which exists.
  for (const std::string& path : {std::string("/missing"), std::string("/dangling"),
                                  std::string("/file/below"), std::string("/file\0tail", 10)}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(files_.attributesOfResolvedPath(path), std::nullopt);
  }
}

TEST_F(PosixFileSystemTest, ReadsFromTheOffsetUpToTheBoundOrTheEnd) {
  root_.writeFile("f", "0123456789");
  struct Case {
    std::uint64_t offset;
    std::uint64_t maxBytes;
    std::string expected;
  };
  constexpr std::uint64_t kEnd = platform::kToTheEnd;
  // An offset at or past the end is a successful read of nothing, so even those rows expect an
  // empty string and not an empty optional. In the row {4, 6} the sum is 10, exactly the file's
  // length; {4, 7} asks for one byte more and gets the same six.
  const Case cases[] = {
      {0, kEnd, "0123456789"},
      {4, kEnd, "456789"},
      {9, kEnd, "9"},
      {10, kEnd, ""},
      {11, kEnd, ""},
      {kFourGiB + 4, kEnd, ""},            // would read "456789" if the offset lost its upper half
      {std::uint64_t{1} << 63, kEnd, ""},  // past the largest file offset the system has
      {kEnd, kEnd, ""},
      {0, 3, "012"},
      {4, 6, "456789"},               // the bound and the end meet
      {4, 7, "456789"},               // the end comes first
      {7, 0, ""},                     // a bound of nothing still opens and checks
      {kFourGiB, 4, ""},              // would read "0123" if the offset lost its upper half
      {2, kFourGiB + 1, "23456789"},  // would read "2" if the bound lost its upper half
      {kEnd - 1, kEnd, ""},           // offset and bound together pass the largest number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " +" << c.maxBytes);
    EXPECT_EQ(files_.readFromOffset("/f", c.offset, c.maxBytes),
              std::optional<std::string>(c.expected));
  }
}

TEST_F(PosixFileSystemTest, ReadsOnlyTheTailOfASparseFileBeyondFourGiB) {
  const std::uint64_t size = kFourGiB + 10;
  // The ten digits begin exactly at 4 GiB, so an offset or size kept in 32 bits would point near
  // the start of the hole instead.
  writeSparseFile(root_.pathOf("big"), size, "0123456789");
  EXPECT_EQ(files_.attributesOfResolvedPath("/big")->size, size);
  EXPECT_EQ(files_.readFromOffset("/big", size - 4, 4), std::optional<std::string>("6789"));
  // Starting twelve bytes before the end takes in the last two bytes of the hole, which read as
  // zeros, ahead of the ten digits.
  EXPECT_EQ(files_.readFromOffset("/big", size - 12, platform::kToTheEnd),
            std::optional<std::string>(std::string("\0\0", 2) + "0123456789"));
}

TEST_F(PosixFileSystemTest, GivesNothingForWhatCannotBeOpenedOrNamed) {
  root_.writeFile("file", "x");
  ASSERT_EQ(symlink("nowhere", root_.pathOf("dangling").c_str()), 0);
  // With the NUL the path would reach the system as "/file".
  for (const std::string& path : {std::string("/missing"), std::string("/dangling"),
                                  std::string("/file/below"), std::string("/file\0tail", 10)}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(files_.readFromOffset(path, 0, platform::kToTheEnd), std::nullopt);
  }
}

TEST_F(PosixFileSystemTest, GivesNothingForAFileItMayNotRead) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  root_.writeFile("secret", "x");
  ASSERT_EQ(chmod(root_.pathOf("secret").c_str(), 0), 0);
  EXPECT_EQ(files_.readFromOffset("/secret", 0, platform::kToTheEnd), std::nullopt);
  // Attributes need only the right to pass through the folders on the path, not to read the file,
  // so mode 0 hides the content but not the size or time.
  EXPECT_TRUE(files_.attributesOfResolvedPath("/secret").has_value());
}

// Something that is not a regular file, and how to release a read that waits on it.
struct SpecialFile {
  const char* name;
  // The file system that `path` belongs to, not owned: either the fixture's or the one rooted at
  // "/", both of which outlive the list of cases.
  const PosixFileSystem* files;
  std::string path;
  std::function<void()> release;
};

TEST_F(PosixFileSystemTest, GivesNothingAtOnceForWhatIsNotARegularFile) {
  const std::string fifo = root_.pathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string heldFifo = root_.pathOf("held-fifo");
  ASSERT_EQ(mkfifo(heldFifo.c_str(), 0644), 0);
  // A writer that stays: a read from this FIFO would wait for data for ever.
  const int writer = open(heldFifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "data", 4), 4);
  ASSERT_EQ(symlink("fifo", root_.pathOf("link-to-fifo").c_str()), 0);
  root_.makeDirectory("dir");
  const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure was zeroed and at most one byte less than the field is copied, so the path stays
  // terminated.
  std::strncpy(address.sun_path, root_.pathOf("socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const PosixFileSystem machine("/");
  // Frees a reader stuck in opening the FIFO: a writer appears and goes at once, so the reader's
  // open returns and its read meets the end. O_NONBLOCK makes this open fail when no reader is
  // there, instead of waiting itself.
  auto openWriterOnce = [fifo] {
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
  };
  // /dev/zero would never come to an end, and /dev/null would give an empty string, which is not
  // the empty optional expected here. Directories, the socket and the devices have nothing to
  // release.
  const std::vector<SpecialFile> cases = {
      {"FIFO without writer", &files_, "/fifo", openWriterOnce},
      {"FIFO with a writer that stays", &files_, "/held-fifo", [writer] { close(writer); }},
      {"link to a FIFO", &files_, "/link-to-fifo", openWriterOnce},
      {"directory", &files_, "/dir", [] {}},
      {"socket", &files_, "/socket", [] {}},
      {"endless device", &machine, "/dev/zero", [] {}},
      {"empty device", &machine, "/dev/null", [] {}},
  };
  bool writerClosed = false;
  for (const SpecialFile& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::BoundedCall<std::optional<std::string>> read([files = c.files, path = c.path] {
      return files->readFromOffset(path, 0, platform::kToTheEnd);
    });
    // The outer optional is empty when five seconds pass without an answer; the inner one is the
    // answer, and empty is what the test wants there.
    std::optional<std::optional<std::string>> result = read.resultWithin(5s);
    if (!result) {
      c.release();
      writerClosed = writerClosed || c.path == "/held-fifo";
      FAIL() << "the read waited";
    }
    EXPECT_EQ(*result, std::nullopt);
  }
  if (!writerClosed) close(writer);
  close(socketFd);
}

TEST_F(PosixFileSystemTest, ARecordLogIsReadWholeRecordsWithinItsBoundAndProcFilesToTheirEnd) {
  // The records take 14, 15 and 13 bytes, the last without a newline, which the result adds. Under
  // the bound of 20 the third fits with its newline at 14 bytes, while the second would bring the
  // sum to 29 and is left out whole.
  root_.writeFile("dev/kmsg", "6,1,0,-;first\n6,2,5,-;second\n6,3,9,-;third");
  EXPECT_EQ(files_.readRecordLog("/dev/kmsg", 1000),
            std::optional<std::string>("6,1,0,-;first\n6,2,5,-;second\n6,3,9,-;third\n"));
  EXPECT_EQ(files_.readRecordLog("/dev/kmsg", 20), std::optional<std::string>("6,3,9,-;third\n"))
      << "only whole records, the newest";
  EXPECT_FALSE(files_.readRecordLog("/dev/missing", 1000));
  root_.makeDirectory("dev/folder");
  EXPECT_FALSE(files_.readRecordLog("/dev/folder", 1000));
  // A file of the kernel's that claims no size is read all the same.
  const PosixFileSystem machine("/");
  const std::optional<std::string> stat = machine.readRecordLog("/proc/self/stat", 4096);
  ASSERT_TRUE(stat.has_value());
  EXPECT_FALSE(stat->empty());
}

TEST_F(PosixFileSystemTest, TheReasonASourceCannotBeReadNamesWhoMayReadIt) {
  const std::string file = root_.writeFile("var/log/auth.log", "x\n");
  EXPECT_EQ(files_.unreadableReason("/var/log/auth.log"), std::nullopt) << "readable";
  // A missing file has no reason either, so an empty answer does not prove that the path can be
  // read.
  EXPECT_EQ(files_.unreadableReason("/var/log/missing.log"), std::nullopt) << "missing";
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may read every file";
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  EXPECT_EQ(files_.unreadableReason("/var/log/auth.log"),
            "permission denied (readable by nobody but the superuser)");
  // The file's own mode is still 0, but now it cannot even be reached, and the reason has to name
  // the folder instead of the file.
  ASSERT_EQ(chmod(root_.pathOf("var/log").c_str(), 0), 0);
  EXPECT_EQ(files_.unreadableReason("/var/log/auth.log"),
            "permission denied (a folder on its path may not be entered)");
  // Gives the folder its rights back, without which an ordinary user could not remove the file in
  // it when the temporary directory is cleared.
  chmod(root_.pathOf("var/log").c_str(), 0755);
}

TEST(FileReadersTest, ReadersAreSaidFromTheModeAndTheOwners) {
  struct Case {
    mode_t mode;
    std::string readers;
  };
  const Case cases[] = {
      {0640, "readable by root and the group root"},  {0600, "readable by root only"},
      {0040, "readable by the group root"},           {0644, "readable by everyone"},
      {0000, "readable by nobody but the superuser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readers);
    struct stat info {};
    info.st_mode = S_IFREG | c.mode;
    info.st_uid = 0;
    info.st_gid = 0;
    EXPECT_EQ(readersOf(info), c.readers);
  }
  struct stat unnamed {};
  unnamed.st_mode = S_IFREG | 0640;
  // An id expected to have no account name, so that the number itself must appear in the text.
  unnamed.st_uid = 4000000;
  unnamed.st_gid = 4000000;
  EXPECT_EQ(readersOf(unnamed), "readable by user 4000000 and the group 4000000");
}

// An access list as the kernel stores it: version 2, then (tag, permissions, id) entries.
std::string accessList(const std::vector<std::array<std::uint32_t, 3>>& entries) {
  std::string bytes = {2, 0, 0, 0};
  for (const auto& [tag, permissions, id] : entries) {
    // Tag and permissions take two bytes each and the id four, low byte first, which makes eight
    // bytes an entry after the four of the header.
    for (const std::uint32_t value : {tag, permissions}) {
      bytes += static_cast<char>(value & 0xFF);
      bytes += static_cast<char>(value >> 8);
    }
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(id >> shift & 0xFF);
  }
  return bytes;
}

TEST(FileReadersTest, GroupsAnAccessListLetsReadAreNamedToo) {
  constexpr std::uint32_t kUserObject = 0x01, kGroupObject = 0x04, kGroup = 0x08, kMask = 0x10,
                          kOther = 0x20;
  // Permission 4 is reading. Groups 4 and 10 have it (5 is 4 + 1), group 11 has only writing, and
  // the mask lets reading through, so {4, 10} remains. The owning group's entry has no id to name
  // and is not part of the result.
  const std::string list = accessList({{kUserObject, 6, 0xFFFFFFFF},
                                       {kGroupObject, 4, 0xFFFFFFFF},
                                       {kGroup, 4, 4},
                                       {kGroup, 5, 10},
                                       {kGroup, 2, 11},
                                       {kMask, 4, 0xFFFFFFFF},
                                       {kOther, 0, 0xFFFFFFFF}});
  EXPECT_EQ(readingGroupsOfAccessList(list), (std::vector<gid_t>{4, 10}));
  EXPECT_TRUE(readingGroupsOfAccessList(accessList({{kGroup, 4, 4}, {kMask, 2, 0}})).empty())
      << "the mask takes the reading away";
  EXPECT_TRUE(readingGroupsOfAccessList("\x01\x00\x00\x00").empty()) << "another version";
  // Nine bytes are the header and five of the first entry's eight; a partial entry yields no
  // groups.
  EXPECT_TRUE(readingGroupsOfAccessList(list.substr(0, 9)).empty()) << "cut short";

  struct stat info {};
  info.st_mode = S_IFREG | 0640;
  EXPECT_EQ(readersOf(info, {4000000, 4000001}),
            "readable by root and the groups root, 4000000 and 4000001");
  // With 0600 the owning group loses its reading and drops out of the text, while the group passed
  // in stays and the wording turns to the singular.
  info.st_mode = S_IFREG | 0600;
  EXPECT_EQ(readersOf(info, {4000000}), "readable by root and the group 4000000");
}

TEST_F(PosixFileSystemTest, SettingsOthersCouldChangeAreNamedWithTheReason) {
  const std::string file = root_.writeFile("etc/qzlogs/sources.d/10.conf", "");
  EXPECT_EQ(files_.changeableByOthers("/etc/qzlogs/sources.d/10.conf"), std::nullopt);
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  EXPECT_EQ(files_.changeableByOthers("/etc/qzlogs/sources.d/10.conf"), "its group may write it");
  // 0646 takes writing from the group and gives it to others, so this answer cannot come from the
  // group's bit.
  ASSERT_EQ(chmod(file.c_str(), 0646), 0);
  EXPECT_EQ(files_.changeableByOthers("/etc/qzlogs/sources.d/10.conf"), "everyone may write it");
  EXPECT_EQ(files_.changeableByOthers("/etc/qzlogs/sources.d/missing.conf"),
            "it cannot be looked at");
  if (geteuid() == 0) {
    // Mode 0644 removes both earlier reasons first, leaving the foreign owner as the only one to
    // report.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(chown(file.c_str(), 4000000, 0), 0);
    EXPECT_EQ(files_.changeableByOthers("/etc/qzlogs/sources.d/10.conf"),
              "it is owned by user 4000000");
  }
}

}  // namespace
}  // namespace platform
