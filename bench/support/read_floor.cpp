// The floor's reads: plain system calls into one buffer, as little as the bytes allow.
#include "bench/support/read_floor.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

// Reads file tails, command output and the end of a data file, and returns byte counts without
// looking at the contents. The reads share one static buffer of kCommandOutput bytes and overwrite
// each other there, so calls must not overlap and a tail must fit in it. A failed open, a short
// file read or a failed command aborts the process.
extern char** environ;

namespace qzbench {
namespace {

constexpr std::uint64_t kStoreWindow = 64 * 1024;
// The launcher asks for a pipe of this size; the floor's pipe is the same.
constexpr int kPipeSize = 1024 * 1024;

std::vector<char>& floorBuffer() {
  static std::vector<char> buffer(kCommandOutput);
  return buffer;
}

// False on an error or when the file ends before length bytes.
bool preadAll(int fd, char* into, std::size_t length, std::uint64_t offset) {
  for (std::size_t done = 0; done < length;) {
    const ssize_t got = pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

// Allocates and fills the buffer early, so that the first read does not bear that cost.
void prepareFloorBuffer() { floorBuffer(); }

std::uint64_t floorFiles(const std::vector<TailRead>& tails) {
  std::uint64_t total = 0;
  for (const TailRead& tail : tails) {
    const int fd = open(tail.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !preadAll(fd, floorBuffer().data(), tail.length, tail.offset)) std::abort();
    close(fd);
    total += tail.length;
  }
  return total;
}

std::uint64_t floorCommand(const CommandRun& command) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  // The result is not checked: if the size is refused, the pipe keeps its own and the loop below
  // still reads everything.
  fcntl(fds[0], F_SETPIPE_SZ, kPipeSize);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : command.argv)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error =
      posix_spawn(&pid, command.hostPath.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, the read loop never sees end of file.
  close(fds[1]);
  if (error != 0) std::abort();
  std::uint64_t total = 0;
  std::vector<char>& buffer = floorBuffer();
  for (;;) {
    const ssize_t got = read(fds[0], buffer.data(), buffer.size());
    if (got > 0) {
      total += static_cast<std::uint64_t>(got);
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  // Waiting comes after the draining, as a child blocked on a full pipe could not exit.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return total;
}

std::uint64_t floorCommands(const std::vector<CommandRun>& commands) {
  std::uint64_t total = 0;
  for (const CommandRun& command : commands) total += floorCommand(command);
  return total;
}

// The last `length` bytes of the data file, newest window first, as the search walks them.
std::uint64_t floorStore(const StoreRead& read) {
  const int fd = open(read.dataFile.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) std::abort();
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // The length must not exceed the file size, as the subtraction is unsigned. For the last 100 KiB
  // of 200 KiB, the windows are 136 to 200 and then 100 to 136.
  for (std::uint64_t end = size; end > size - read.length;) {
    const std::uint64_t start =
        std::max(size - read.length, end > kStoreWindow ? end - kStoreWindow : 0);
    if (!preadAll(fd, floorBuffer().data(), static_cast<std::size_t>(end - start), start)) {
      std::abort();
    }
    end = start;
  }
  close(fd);
  return read.length;
}

}  // namespace qzbench
