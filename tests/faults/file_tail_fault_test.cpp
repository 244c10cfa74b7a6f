// A log that changes on disk between the moment its attributes are read and the moment its
// tail is read: grown, cut back, rotated, removed or replaced by something that is no file.
// The size and date stay those of the attribute read; the text is what the path holds then.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "collectors/file_tail.h"
#include "tests/support/bounded_call.h"
#include "tests/support/changing_file_system.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kModified = 1700000000;  // 2023-11-14 22:13:20 UTC
const Text kName = u"mail_log_description";
const Text kPath = u"/var/log/mail.log";

// 21 bytes; with the limit of 8 the tail starts at offset 13, the line feed of "line 2".
constexpr std::string_view kLog = "line 1\nline 2\nline 3\n";
constexpr std::uint32_t kLimit = 8;

LogItem fileItem(const Text& contents) {
  LogItem item;
  item.set(u"_name", kName);
  item.set(u"source", kPath);
  item.set(u"description", kName);
  item.set(u"path", kPath);
  item.set(u"size", u"21 bytes");
  item.set(u"byteSize", qz::Number(std::uint64_t{kLog.size()}));
  item.set(u"lastModified", qz::Date{kModified});
  item.set(u"contents", contents);
  return item;
}

void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A new file put in the log's place in one step, as a rotating logger does.
void renameOver(const std::string& path, std::string_view bytes) {
  writeBytes(path + ".new", bytes);
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0) << std::strerror(errno);
}

void cutTo(const std::string& path, off_t size) {
  ASSERT_EQ(truncate(path.c_str(), size), 0) << std::strerror(errno);
}

void removeFile(const std::string& path) {
  ASSERT_EQ(unlink(path.c_str()), 0) << std::strerror(errno);
}

struct ChangeCase {
  const char* name;
  std::function<void(const std::string&)> change;  // given the log's path on this machine
  std::optional<Text> contents;                    // nothing: no item
  std::optional<std::size_t> bytesRead;
};

class FileTailFaultTest : public ::testing::Test {
 protected:
  std::string hostLog() { return system_.files().hostPath("/var/log/mail.log"); }

  qztest::TestSystem system_;
};

TEST_F(FileTailFaultTest, ALogChangedAfterItsAttributesWereReadGivesWhatThePathHoldsThen) {
  const std::vector<ChangeCase> cases = {
      {"unchanged", [](const std::string&) {}, u"...\nline 3\n", 8},
      {"grown: the read stops at the limit, so the tail is the one the size describes",
       [](const std::string& path) { std::ofstream(path, std::ios::app) << "line 4\nline 5\n"; },
       u"...\nline 3\n", 8},
      {"grown far past the limit: still only the limit is read",
       [](const std::string& path) {
         std::ofstream(path, std::ios::app) << std::string(4 * 1024 * 1024, 'x');
       },
       u"...\nline 3\n", 8},
      {"cut back below the offset: an empty tail, still marked",
       [](const std::string& path) { cutTo(path, 5); }, u"...", 0},
      {"cut back to the offset itself", [](const std::string& path) { cutTo(path, 13); }, u"...",
       0},
      {"cut back, still past the offset", [](const std::string& path) { cutTo(path, 17); },
       u"...\nlin", 4},
      {"rotated: a new file renamed over it, read at the old offset up to the limit",
       [](const std::string& path) { renameOver(path, "NEW 1\nNEW 2\nNEW 3\nNEW 4\n"); },
       u"...\nNEW", 8},
      {"rotated to a new empty file", [](const std::string& path) { renameOver(path, ""); }, u"...",
       0},
      {"removed", [](const std::string& path) { removeFile(path); }, std::nullopt, std::nullopt},
      {"replaced by a directory",
       [](const std::string& path) {
         removeFile(path);
         std::filesystem::create_directory(path);
       },
       std::nullopt, std::nullopt},
      {"replaced by a FIFO that nobody writes",
       [](const std::string& path) {
         removeFile(path);
         ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << std::strerror(errno);
       },
       std::nullopt, std::nullopt},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(hostLog());
    system_.root().writeFile("/var/log/mail.log", kLog);
    const timespec times[2] = {{kModified, 0}, {kModified, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, hostLog().c_str(), times, 0), 0);

    qztest::ChangingFileSystem files(system_.files());
    std::string changedPath;
    files.afterAttributes = [&](const std::string& reported) {
      changedPath = reported;
      c.change(system_.files().hostPath(reported));
    };
    qztest::BoundedCall<std::optional<LogItem>> call(
        [&] { return fileTailItem(files, kPath, kName, kLimit); });
    const std::optional<std::optional<LogItem>> item = call.resultWithin(5s);
    if (!item) {
      // Give every waiting open a writer, so that the call can end.
      const int fd = open(hostLog().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      call.resultWithin(5s);
      if (fd >= 0) close(fd);
      FAIL() << "the collector waited";
    }
    EXPECT_EQ(changedPath, "/var/log/mail.log");
    EXPECT_EQ(files.lastReadSize, c.bytesRead);
    if (c.contents) {
      EXPECT_EQ(*item, fileItem(*c.contents));
    } else {
      EXPECT_EQ(*item, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace logs
