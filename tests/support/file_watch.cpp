// One inotify descriptor per wait, read with poll until the condition holds or time is up.
#include "tests/support/file_watch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qztest {
namespace {

// Waits for events on `path` under `mask` until `done` holds or `limit` passes.
bool waitForEvents(const std::string& path, std::uint32_t mask, const std::function<bool()>& done,
                   std::chrono::milliseconds limit) {
  // Non-blocking, so that the loop emptying the queue below ends once nothing is left instead of
  // waiting for another event.
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // Without a descriptor nothing can be waited for, so the condition gets one look and that is the
  // answer.
  if (fd < 0) return done();
  // Watched before the first look, so that no change between the look and the watch is missed.
  const bool watched = inotify_add_watch(fd, path.c_str(), mask) >= 0;
  // One fixed end on a clock that is never set back, so that a stream of events which leave `done`
  // false cannot stretch the wait.
  const auto end = std::chrono::steady_clock::now() + limit;
  bool held = done();
  while (!held && watched) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // Less than a whole millisecond counts as none left. A negative timeout must not reach poll,
    // which would then wait without end.
    if (left.count() <= 0) break;
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char events[4096];
    // The events themselves are dropped, as `done` looks at the disk. Left in the queue, they
    // would make the next poll return at once.
    while (read(fd, events, sizeof events) > 0) {
    }
    held = done();
  }
  close(fd);
  // A last look for a change that came as the time ran out. It is also the second look when the
  // path could not be watched.
  return held || done();
}

// A last line without its line feed is not counted: "a\nb" gives 1. A file that cannot be opened
// gives 0.
std::size_t lineFeedsIn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

std::optional<std::string> nameStartingWith(const std::string& directory,
                                            const std::string& prefix) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    // Copied, because the entry's storage belongs to `dir` and may be overwritten by the next
    // readdir.
    const std::string name = entry->d_name;
    if (name.starts_with(prefix)) {
      found = name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

bool waitForFileChange(const std::string& path, const std::function<bool()>& done,
                       std::chrono::milliseconds limit) {
  return waitForEvents(path, IN_MODIFY | IN_CLOSE_WRITE, done, limit);
}

bool waitForLines(const std::string& path, std::size_t lines, std::chrono::milliseconds limit) {
  return waitForFileChange(
      path, [&] { return lineFeedsIn(path) >= lines; }, limit);
}

std::optional<std::string> waitForNameStartingWith(const std::string& directory,
                                                   const std::string& prefix,
                                                   std::chrono::milliseconds limit) {
  std::optional<std::string> found;
  // The result is dropped because `found` already tells it. IN_MOVED_TO covers a file written
  // under another name and then renamed into place.
  waitForEvents(
      directory, IN_CREATE | IN_MOVED_TO,
      [&] {
        found = nameStartingWith(directory, prefix);
        return found.has_value();
      },
      limit);
  return found;
}

}  // namespace qztest
