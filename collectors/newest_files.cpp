// Newest files by their dates from the file system boundary; names matched with fnmatch on
// their bytes, so a name in any encoding is matched and reported as it is.
#include "collectors/newest_files.h"

#include <fnmatch.h>

#include <algorithm>

#include "base/text/civil_calendar.h"
#include "base/text/file_name_text.h"
#include "platform/qzsupport/volume_size_string.h"

namespace logs {
namespace {

// Trailing slashes go first, so "/var/log//" and "syslog" give "/var/log/syslog". The loop stops
// at one character, which keeps the root: "/" and "syslog" give "/syslog", without a second slash.
std::string joined(std::string directory, const std::string& name) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory + name;
}

std::string utcText(std::int64_t seconds) {
  const platform::CivilTime t = platform::civilTimeOfSeconds(seconds);
  return platform::yearDigits(t.year, platform::YearSign::kBeforeYearZeroOnly) + "-" +
         platform::twoDigits(t.month) + "-" + platform::twoDigits(t.day) + " " +
         platform::twoDigits(t.hour) + ":" + platform::twoDigits(t.minute) + ":" +
         platform::twoDigits(t.second) + " UTC";
}

}  // namespace

Text utcDateText(std::int64_t secondsSince1970) {
  return platform::decodeFileName(utcText(secondsSince1970));
}

std::vector<FoundFile> newestFiles(const platform::FileSystem& files, const std::string& directory,
                                   const std::string& pattern, std::size_t count) {
  // A directory that cannot be listed gives the same empty result as one where nothing matches; a
  // caller cannot tell the two apart.
  const std::optional<std::vector<std::string>> names = files.listDirectory(directory);
  if (!names) return {};
  std::vector<FoundFile> found;
  for (const std::string& name : *names) {
    // FNM_PERIOD keeps hidden names out of wildcard matches: "*.log" takes "a.log" but not
    // ".a.log". An fnmatch error is nonzero too, so it skips the name just as a mismatch does.
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
    std::string path = joined(directory, name);
    // An entry whose attributes cannot be had, such as a link to nothing or a file removed since
    // the listing, is passed over without failing the rest. The path is moved into the result only
    // after this lookup has used it.
    if (std::optional<platform::FileAttributes> attributes = files.attributesOfResolvedPath(path)) {
      found.push_back({std::move(path), name, *attributes});
    }
  }
  // Names within one directory differ, so the tie on name gives every pair a definite order and
  // the result does not depend on how std::sort treats equal elements. The cut to `count` has to
  // follow the sort, or it would keep whichever entries were listed first.
  std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
    if (a.attributes.modified.secondsSince1970 != b.attributes.modified.secondsSince1970) {
      return a.attributes.modified.secondsSince1970 > b.attributes.modified.secondsSince1970;
    }
    return a.name < b.name;
  });
  if (found.size() > count) found.resize(count);
  return found;
}

std::optional<LogItem> fileListingItem(const platform::System& system, const std::string& directory,
                                       const std::string& pattern, std::size_t count,
                                       const Text& name) {
  const std::vector<FoundFile> found = newestFiles(system.files(), directory, pattern, count);
  if (found.empty()) return std::nullopt;
  Text contents;
  for (const FoundFile& file : found) {
    if (!contents.empty()) contents += u'\n';
    contents += platform::decodeFileName(file.name);
    contents += u"  ";
    contents += qz::volumeSizeString(qz::Number(file.attributes.size)).value_or(Text());
    contents += u"  ";
    // The cast drops the fraction of a second while the sort compared the full value, so two lines
    // showing the same second may stand out of name order.
    contents += utcDateText(static_cast<std::int64_t>(file.attributes.modified.secondsSince1970));
  }
  // Counts the code units of the listing, not the sizes of the files listed, and is taken before
  // the contents are moved into the item.
  const qz::Number length(static_cast<std::int64_t>(contents.size()));
  LogItemValues values;
  values.name = name;
  values.source = platform::decodeFileName(directory);
  values.size = qz::volumeSizeString(length);
  values.byteSize = length;
  // The front is the newest file by the sort, and the return on an empty result above guarantees
  // that there is one.
  values.lastModified = found.front().attributes.modified;
  values.contents = std::move(contents);
  return buildLogItem(LogItemKind::kCommand, std::move(values));
}

}  // namespace logs
