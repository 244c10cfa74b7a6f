// Waiting on a file's changes as the kernel reports them (inotify), not by sleeping and
// looking again: a test that waits for a program's output or for a file to appear goes on
// the moment it is there, however loaded the machine is.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace qztest {

// Waits until `done` holds, checking it at once and then after each change to the file
// `path` (which exists); false when it still does not hold after `limit`, a bound against a
// program that never writes, not a pace.
bool waitForFileChange(const std::string& path, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(60));

// Waits until the file at `path` holds at least `lines` line feeds.
bool waitForLines(const std::string& path, std::size_t lines,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));

// Waits until a name starting with `prefix` is made in `directory`, and gives that name;
// nothing after `limit`.
std::optional<std::string> waitForNameStartingWith(
    const std::string& directory, const std::string& prefix,
    std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace qztest
