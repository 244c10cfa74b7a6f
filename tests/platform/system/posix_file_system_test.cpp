// The POSIX file system: attributes of what a path resolves to, reads from an offset that
// hold only the bytes asked for, and nothing (never a wait) for what is not a regular file.
#include "platform/system/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/bounded_call.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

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
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0) << std::strerror(errno);
  ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())),
            static_cast<ssize_t>(tail.size()));
  close(fd);
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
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

TEST_F(PosixFileSystemTest, AttributesAreThoseOfTheFileTheLinksLeadTo) {
  root_.writeFile("logs/real.log", "12345");
  setModified(root_.pathOf("logs/real.log"), 1700000000, 500000000);
  ASSERT_EQ(symlink("real.log", root_.pathOf("logs/link1.log").c_str()), 0);
  ASSERT_EQ(symlink(root_.pathOf("logs/link1.log").c_str(), root_.pathOf("logs/link2.log").c_str()),
            0);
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

TEST_F(PosixFileSystemTest, AttributesOfWhatCannotBeResolvedAreNothing) {
  root_.writeFile("file", "x");
  ASSERT_EQ(symlink("nowhere", root_.pathOf("dangling").c_str()), 0);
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
  writeSparseFile(root_.pathOf("big"), size, "0123456789");
  EXPECT_EQ(files_.attributesOfResolvedPath("/big")->size, size);
  EXPECT_EQ(files_.readFromOffset("/big", size - 4, 4), std::optional<std::string>("6789"));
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
  EXPECT_TRUE(files_.attributesOfResolvedPath("/secret").has_value());
}

// Something that is not a regular file, and how to release a read that waits on it.
struct SpecialFile {
  const char* name;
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
  std::strncpy(address.sun_path, root_.pathOf("socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const PosixFileSystem machine("/");
  auto openWriterOnce = [fifo] {
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
  };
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

}  // namespace
}  // namespace platform
