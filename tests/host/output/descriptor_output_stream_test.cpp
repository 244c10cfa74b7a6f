// The buffered descriptor stream: every byte arrives once and in order, small writes wait in
// the buffer until it fills or is flushed, and the first failure is kept as the error line.
#include "host/output/descriptor_output_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace qz {
namespace {

using qztest::readWholeFile;

constexpr std::size_t kBuffer = DescriptorOutputStream::kBufferSize;

off_t sizeOf(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? st.st_size : -1;
}

// Bytes that differ from one position to the next, so a lost or repeated piece shows.
std::string patterned(std::size_t size, std::size_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251);
  return bytes;
}

TEST(DescriptorOutputStreamTest, EveryWriteArrivesInOrderAndSmallOnesWaitForTheFlush) {
  struct Case {
    const char* name;
    std::vector<std::size_t> writes;
    off_t beforeFlush;  // what the file holds before the flush
  } cases[] = {
      {"nothing", {}, 0},
      {"an empty write", {0}, 0},
      {"small writes", {1, 2, 3, 100}, 0},
      {"exactly one buffer", {kBuffer}, 0},
      {"one byte past a buffer", {kBuffer, 1}, static_cast<off_t>(kBuffer)},
      {"a buffer less one, then two", {kBuffer - 1, 2}, static_cast<off_t>(kBuffer)},
      {"a write of three buffers and a bit",
       {10, 3 * kBuffer + 7},
       static_cast<off_t>(3 * kBuffer)},
      {"many writes across buffers", std::vector<std::size_t>(1000, 333), 327680},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::TempDir dir;
    const std::string path = dir.pathOf("out");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
      DescriptorOutputStream out(fd, "'out'");
      for (std::size_t i = 0; i < c.writes.size(); ++i) {
        const std::string piece = patterned(c.writes[i], i);
        out.write(piece);
        expected += piece;
      }
      EXPECT_EQ(sizeOf(fd), c.beforeFlush);
      EXPECT_TRUE(out.flush());
      EXPECT_EQ(out.error(), std::nullopt);
    }
    close(fd);
    EXPECT_EQ(readWholeFile(path), expected);
  }
}

TEST(DescriptorOutputStreamTest, TheFirstFailureIsKeptAndLaterWritesAreDropped) {
  struct Case {
    const char* name;
    const char* device;
    int expectedErrno;
    std::string expectedLine;
  } cases[] = {
      {"a full device", "/dev/full", ENOSPC,
       "cannot write report to standard output: No space left on device"},
      {"a descriptor open for reading", "/dev/zero", EBADF,
       "cannot write report to standard output: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = open(c.device, (c.expectedErrno == EBADF ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    DescriptorOutputStream out(fd, "standard output");
    out.write(patterned(2 * kBuffer + 5, 1));  // fails here, at the first whole buffer
    EXPECT_EQ(out.firstErrno(), c.expectedErrno);
    out.write("more");
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(out.firstErrno(), c.expectedErrno);
    EXPECT_EQ(out.error(), c.expectedLine);
    close(fd);
  }
}

void onAlarm(int /*signal*/) {}

// A reader that drains a pipe slowly while a timer interrupts the writer again and again:
// the writes return early or fail with EINTR, and every byte still arrives once, in order.
TEST(DescriptorOutputStreamTest, InterruptedAndShortWritesLoseNothing) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  struct sigaction action {};
  action.sa_handler = onAlarm;  // no SA_RESTART: a blocked write returns early
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  const itimerval every{{0, 500}, {0, 500}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);

  const std::string sent = patterned(8 * 1024 * 1024 + 3, 7);
  std::string received;
  std::thread reader([&] {
    // The reader thread never sees the alarm: it is blocked there.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    char chunk[4096];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
      if (n < 0 && errno != EINTR) break;
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
    }
  });
  {
    DescriptorOutputStream out(pipeFds[1], "standard output");
    for (std::size_t at = 0; at < sent.size(); at += 50000) out.write(sent.substr(at, 50000));
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(out.error(), std::nullopt);
  }
  const itimerval stop{};
  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  close(pipeFds[1]);
  reader.join();
  close(pipeFds[0]);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

}  // namespace
}  // namespace qz
