// The newest files of a directory whose names match a pattern, as the Linux catalogue and
// site sources take them (the newest 20 crash reports, the newest log of a rotated set), and
// a listing of them (name, size, date) for files whose contents are no text to show.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/system/file_system.h"
#include "base/system/system.h"
#include "logitem/log_item.h"

namespace logs {

struct FoundFile {
  std::string path;  // the directory joined with the name
  std::string name;
  platform::FileAttributes attributes;
};

// Entries directly in `directory` whose names match the shell pattern `pattern` (a leading
// "." only by a pattern that begins with one), that resolve to something with attributes,
// newest first by modification date (names in byte order among equal dates), at most
// `count` of them.
std::vector<FoundFile> newestFiles(const platform::FileSystem& files, const std::string& directory,
                                   const std::string& pattern, std::size_t count);

// "YYYY-MM-DD HH:MM:SS UTC".
Text utcDateText(std::int64_t secondsSince1970);

// One line per file, "NAME  SIZE  YYYY-MM-DD HH:MM:SS UTC", newest first, as a command-like
// item whose source is the directory; nothing when no file matches.
std::optional<LogItem> fileListingItem(const platform::System& system, const std::string& directory,
                                       const std::string& pattern, std::size_t count,
                                       const Text& name);

}  // namespace logs
