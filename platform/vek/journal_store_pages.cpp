// The release of the journal files' mapped pages: the process's own mappings, read from
// /proc/self/maps, each of a file the walk holds open and mapped read-only.
#include "platform/vek/journal_store_pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "base/system/file_descriptor.h"

namespace vek::journal {
namespace {

// Looked at every so many entries; released after so many new page faults (each maps up to
// 64 KiB around the faulting page), about 4 MiB: fewer releases cost more memory, more cost
// time, as pages still in use (the files' hash tables and entry arrays) are mapped again.
constexpr std::uint64_t kEntriesBetweenLooks = 8;
constexpr long kFaultsBetweenReleases = 64;

long minorFaults() {
  rusage usage{};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : 0;
}

std::string mapsText() {
  platform::FileDescriptor fd(open("/proc/self/maps", O_RDONLY | O_CLOEXEC));
  std::string text;
  if (fd.get() < 0) return text;
  char buffer[16384];
  for (ssize_t n; (n = read(fd.get(), buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// One line of /proc/self/maps: "start-end perms offset major:minor inode   path", all numbers
// hexadecimal but the inode.
void releaseLine(const char* line, const std::vector<FileIdentity>& files) {
  char* at = nullptr;
  const std::uintptr_t start = std::strtoull(line, &at, 16);
  const std::uintptr_t stop = std::strtoull(at + 1, &at, 16);
  const std::string_view perms(at + 1, 4);
  std::strtoull(at + 6, &at, 16);  // the offset
  const unsigned deviceMajor = static_cast<unsigned>(std::strtoul(at + 1, &at, 16));
  const unsigned deviceMinor = static_cast<unsigned>(std::strtoul(at + 1, &at, 16));
  const std::uint64_t inode = std::strtoull(at + 1, nullptr, 10);
  if (perms != "r--s" || inode == 0 || stop <= start) return;
  for (const FileIdentity& file : files) {
    if (file.inode == inode && major(file.device) == deviceMajor &&
        minor(file.device) == deviceMinor) {
      madvise(reinterpret_cast<void*>(start), stop - start, MADV_DONTNEED);
      return;
    }
  }
}

}  // namespace

void releaseMappedPages(const std::vector<FileIdentity>& files) {
  if (files.empty()) return;
  const std::string text = mapsText();
  // Each line ends in a line feed; a path cannot hold one (the kernel shows it escaped).
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t end = text.find('\n', line);
    if (end == std::string::npos) break;
    releaseLine(text.c_str() + line, files);
    line = end + 1;
  }
}

bool MappedPages::dueAfterEntry() {
  if (++entries_ % kEntriesBetweenLooks != 0) return false;
  const long faults = minorFaults();
  if (faultsAtRelease_ < 0) faultsAtRelease_ = faults;
  return faults - faultsAtRelease_ >= kFaultsBetweenReleases;
}

void MappedPages::released() { faultsAtRelease_ = minorFaults(); }

}  // namespace vek::journal
