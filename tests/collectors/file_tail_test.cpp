// The file tail collector against real files under a temporary root: the item of a file,
// only the tail read, the marker of a cut start, links, "~", and every way of giving
// nothing.
#include "collectors/file_tail.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bounded_call.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
constexpr std::int64_t kModified = 1700000000;  // 2023-11-14 22:13:20 UTC
const Text kName = u"mail_log_description";

// A file item written out key by key, in the record's order.
LogItem fileItem(const Text& path, const Text& size, std::uint64_t byteSize, qz::Date modified,
                 const Text& contents) {
  LogItem item;
  item.set(u"_name", kName);
  item.set(u"source", path);
  item.set(u"description", kName);
  item.set(u"path", path);
  item.set(u"size", size);
  item.set(u"byteSize", qz::Number(byteSize));
  item.set(u"lastModified", modified);
  item.set(u"contents", contents);
  return item;
}

void setModified(const std::string& path, std::int64_t seconds, bool ofTheLinkItself = false) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, ofTheLinkItself ? AT_SYMLINK_NOFOLLOW : 0), 0)
      << std::strerror(errno);
}

// The real file system with chosen calls failing, and a record of the reads asked for.
class WrappedFileSystem : public platform::FileSystem {
 public:
  explicit WrappedFileSystem(const platform::FileSystem& real) : real_(real) {}

  bool failAttributes = false;
  bool failRead = false;
  std::function<void()> afterAttributes = [] {};
  mutable std::vector<std::uint64_t> offsetsRead;
  mutable std::uint64_t bytesRead = 0;

  std::string homeDirectory() const override { return real_.homeDirectory(); }
  std::optional<platform::FileAttributes> attributesOfResolvedPath(
      const std::string& path) const override {
    std::optional<platform::FileAttributes> attributes = real_.attributesOfResolvedPath(path);
    afterAttributes();
    if (failAttributes) return std::nullopt;
    return attributes;
  }
  std::optional<std::string> readFromOffset(const std::string& path, std::uint64_t offset,
                                            std::uint64_t maxBytes) const override {
    offsetsRead.push_back(offset);
    std::optional<std::string> bytes = real_.readFromOffset(path, offset, maxBytes);
    if (failRead) return std::nullopt;
    if (bytes) bytesRead += bytes->size();
    return bytes;
  }
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) const override {
    return real_.listDirectory(path);
  }

 private:
  const platform::FileSystem& real_;
};

class FileTailTest : public ::testing::Test {
 protected:
  // Writes a log at a reported path with the fixed modification date.
  void writeLog(const std::string& path, std::string_view bytes) {
    system_.root().writeFile(path, bytes);
    setModified(system_.root().pathOf(path), kModified);
  }

  std::optional<LogItem> tail(const Text& path, std::uint32_t maxSize) {
    return fileTailItem(system_.files(), path, kName, maxSize);
  }

  Text contentsOf(const std::optional<LogItem>& item) {
    if (!item || !item->find(u"contents") || !item->find(u"contents")->text()) return u"<none>";
    return *item->find(u"contents")->text();
  }

  qztest::TestSystem system_;
};

TEST_F(FileTailTest, ASmallFileGivesTheWholeItem) {
  writeLog("/var/log/mail.log", "line one\nline two\n");
  EXPECT_EQ(tail(u"/var/log/mail.log", 5120),
            fileItem(u"/var/log/mail.log", u"18 bytes", 18, qz::Date{kModified},
                     u"line one\nline two\n"));
}

struct LimitCase {
  const char* name;
  std::uint32_t maxSize;
  Text contents;
};

TEST_F(FileTailTest, TheLimitDecidesWhatIsReadAndWhetherTheStartIsMarked) {
  writeLog("/var/log/mail.log", "first\nsecond\nthird\n");  // 19 bytes
  const std::vector<LimitCase> cases = {
      {"no limit", 0, u"first\nsecond\nthird\n"},
      {"limit larger than the file", 20, u"first\nsecond\nthird\n"},
      {"limit equal to the size", 19, u"first\nsecond\nthird\n"},
      {"size one over the limit", 18, u"...\nsecond\nthird\n"},
      {"cut exactly at a line start: that line goes too", 13, u"...\nthird\n"},
      {"tail begins with LF: nothing deleted", 7, u"...\nthird\n"},
      {"only LF is the last byte: the whole line goes", 4, u"...\n"},
      {"tail of one byte, an LF", 1, u"...\n"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<LogItem> item = tail(u"/var/log/mail.log", c.maxSize);
    EXPECT_EQ(contentsOf(item), c.contents);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(*item->find(u"byteSize"), qz::PropertyValue(qz::Number(std::uint64_t{19})));
  }
  writeLog("/var/log/one-line.log", "abcdef");
  EXPECT_EQ(contentsOf(tail(u"/var/log/one-line.log", 3)), u"...def");
}

TEST_F(FileTailTest, AFileOfMoreThanFourGiBHasOnlyItsTailReadAndItsFullSizeReported) {
  const std::uint64_t size = kFourGiB + 100;  // its low 32 bits alone would be 100 bytes
  const std::string path = system_.root().pathOf("/var/log/install.log");
  system_.root().writeFile("/var/log/install.log", "");
  const std::string tailBytes = "cut line\nlast line\n";
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0) << std::strerror(errno);
  ASSERT_EQ(
      pwrite(fd, tailBytes.data(), tailBytes.size(), static_cast<off_t>(size - tailBytes.size())),
      static_cast<ssize_t>(tailBytes.size()));
  close(fd);
  setModified(path, kModified);

  // The tail is the hole's last NUL bytes, then the written lines; the NULs and "cut line"
  // form the partial first line.
  WrappedFileSystem files(system_.files());
  EXPECT_EQ(
      fileTailItem(files, u"/var/log/install.log", kName, 5120),
      fileItem(u"/var/log/install.log", u"4.3 GB", size, qz::Date{kModified}, u"...\nlast line\n"));
  EXPECT_EQ(files.offsetsRead, (std::vector<std::uint64_t>{size - 5120}));
  EXPECT_EQ(files.bytesRead, 5120U);
}

TEST_F(FileTailTest, ACutInsideAMultiByteCharacterSendsTheTailThroughTheLineWalk) {
  // "é" is C3 A9; the limit cuts between the two bytes, so the tail starts with A9 and is
  // not valid UTF-8. The partial first line goes with the marker; the valid lines read as
  // UTF-8, the line with the lone 0xA5 (U+2022 BULLET) through the code page, its CR LF and
  // the lone CR fold to LF, and the last line keeps having no terminator.
  const std::string tailBytes = "\xA9t\xC3\xA9\nna\xC3\xAFve\rbad \xA5 line\r\nlast";
  writeLog("/var/log/mail.log", "d\xC3" + tailBytes);
  EXPECT_EQ(contentsOf(tail(u"/var/log/mail.log", static_cast<std::uint32_t>(tailBytes.size()))),
            u"...\nna\u00EFve\nbad \u2022 line\nlast");
}

TEST_F(FileTailTest, ValidUtf8KeepsItsTerminatorsWhileTheLineWalkFoldsThem) {
  writeLog("/var/log/valid.log", "one\r\ntwo\rthree\n");
  writeLog("/var/log/mixed.log", "one\r\ntwo\rthree\n\xFF");
  EXPECT_EQ(contentsOf(tail(u"/var/log/valid.log", 0)), u"one\r\ntwo\rthree\n");
  // 0xFF is U+02C7 CARON.
  EXPECT_EQ(contentsOf(tail(u"/var/log/mixed.log", 0)), u"one\ntwo\nthree\n\u02C7");
}

TEST_F(FileTailTest, ASingleCodePageByteGivesItsOneCharacter) {
  writeLog("/var/log/ppp.log", "\xA5");
  EXPECT_EQ(tail(u"/var/log/ppp.log", 5120),
            fileItem(u"/var/log/ppp.log", u"1 byte", 1, qz::Date{kModified}, u"\u2022"));
}

TEST_F(FileTailTest, AnEmptyFileGivesAnItemWithEmptyContents) {
  writeLog("/var/log/ppp.log", "");
  EXPECT_EQ(tail(u"/var/log/ppp.log", 5120),
            fileItem(u"/var/log/ppp.log", u"0 bytes", 0, qz::Date{kModified}, u""));
}

TEST_F(FileTailTest, PathsAreOpenedAndReportedInTheirStandardForm) {
  writeLog(std::string(qztest::kTestHome) + "/Library/Logs/DiscRecording.log", "disc\n");
  writeLog("/var/log/mail.log", "mail\n");
  const std::vector<std::pair<Text, Text>> cases = {
      {u"~/Library/Logs/DiscRecording.log", u"/home/tester/Library/Logs/DiscRecording.log"},
      {u"~/Library/../Library/./Logs//DiscRecording.log",
       u"/home/tester/Library/Logs/DiscRecording.log"},
      {u"/var//log/./cups/../mail.log", u"/var/log/mail.log"},
  };
  for (const auto& [requested, standard] : cases) {
    SCOPED_TRACE(std::string(requested.begin(), requested.end()));
    const std::optional<LogItem> item = tail(requested, 5120);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(*item->find(u"source"), qz::PropertyValue(standard));
    EXPECT_EQ(*item->find(u"path"), qz::PropertyValue(standard));
  }
}

TEST_F(FileTailTest, ALinkedLogReportsItsTargetsSizeAndDateUnderItsOwnPath) {
  writeLog("/var/log/real/mail.log", "target text\n");
  const std::string link = system_.root().pathOf("/var/log/mail.log");
  ASSERT_EQ(symlink("real/mail.log", link.c_str()), 0);
  setModified(link, kModified - 86400, /*ofTheLinkItself=*/true);
  EXPECT_EQ(tail(u"/var/log/mail.log", 5120),
            fileItem(u"/var/log/mail.log", u"12 bytes", 12, qz::Date{kModified}, u"target text\n"));
}

// The tail stops at the limit: the bytes the size describes, not what was appended since.
TEST_F(FileTailTest, AFileThatGrewSinceItsSizeWasTakenGivesTheTailThatSizeDescribes) {
  writeLog("/var/log/mail.log", "aaa\nbbb\n");
  WrappedFileSystem files(system_.files());
  files.afterAttributes = [this] {
    std::ofstream(system_.root().pathOf("/var/log/mail.log"), std::ios::app) << "ccc\n";
  };
  const std::optional<LogItem> item = fileTailItem(files, u"/var/log/mail.log", kName, 5);
  EXPECT_EQ(contentsOf(item), u"...\nbbb\n");
  EXPECT_EQ(files.bytesRead, 5U);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(*item->find(u"byteSize"), qz::PropertyValue(qz::Number(std::uint64_t{8})));
}

TEST_F(FileTailTest, UnreadableAttributesLeaveOnlyTheFirstFourKeysWithoutReadingTheFile) {
  writeLog("/var/log/mail.log", "some text\n");
  WrappedFileSystem files(system_.files());
  files.failAttributes = true;
  LogItem expected;
  expected.set(u"_name", kName);
  expected.set(u"source", u"/var/log/mail.log");
  expected.set(u"description", kName);
  expected.set(u"path", u"/var/log/mail.log");
  EXPECT_EQ(fileTailItem(files, u"/var/log/mail.log", kName, 5120), expected);
  // The file was opened, but its bytes, which the item could not carry, were not held.
  EXPECT_EQ(files.offsetsRead.size(), 1U);
  EXPECT_EQ(files.bytesRead, 0U);

  EXPECT_EQ(fileTailItem(files, u"/var/log/missing.log", kName, 5120), std::nullopt);
}

TEST_F(FileTailTest, AReadErrorGivesNothing) {
  writeLog("/var/log/mail.log", "some text\n");
  WrappedFileSystem files(system_.files());
  files.failRead = true;
  EXPECT_EQ(fileTailItem(files, u"/var/log/mail.log", kName, 5120), std::nullopt);
}

TEST_F(FileTailTest, AFileThatCannotBeOpenedOrNamedGivesNothing) {
  system_.root().makeDirectory("/var/log");
  ASSERT_EQ(symlink("nowhere", system_.root().pathOf("/var/log/dangling.log").c_str()), 0);
  const std::vector<Text> paths = {u"/var/log/missing.log", u"/var/log/dangling.log",
                                   Text{u'/', u'x', char16_t{0xD800}}};
  for (const Text& path : paths) {
    EXPECT_EQ(tail(path, 5120), std::nullopt);
  }
}

TEST_F(FileTailTest, AFifoOrADirectoryGivesNothingAtOnce) {
  const std::string fifo = system_.root().pathOf("/var/log/fifo.log");
  system_.root().makeDirectory("/var/log/dir.log");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const Text path : {u"/var/log/fifo.log", u"/var/log/dir.log"}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    qztest::BoundedCall<std::optional<LogItem>> call([&] { return tail(path, 0); });
    std::optional<std::optional<LogItem>> result = call.resultWithin(5s);
    if (!result) {
      // Give a waiting open its writer, so that the call can end.
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
      FAIL() << "the collector waited";
    }
    EXPECT_EQ(*result, std::nullopt);
  }
}

}  // namespace
}  // namespace logs
