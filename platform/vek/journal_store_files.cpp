// The journal files of a set of folders, each checked by its header: open without following
// a final link and without blocking, a regular file, the journal's signature.
#include "platform/vek/journal_store_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/system/file_descriptor.h"
#include "base/system/positioned_read.h"
#include "platform/vek/vek_testing.h"

namespace vek::journal {
namespace {

constexpr std::string_view kSignature = "LPKSHHRH";
constexpr std::string_view kSuffix = ".journal";
// Header fields, little-endian, at fixed offsets of the journal file format.
constexpr std::size_t kSeqnumIdOffset = 72;
constexpr std::size_t kHeaderSizeOffset = 88;
constexpr std::size_t kEntryCountOffset = 152;
constexpr std::size_t kTailSeqnumOffset = 160;
constexpr std::size_t kTailRealtimeOffset = 192;
constexpr std::size_t kTailMonotonicOffset = 200;
constexpr std::size_t kHeaderBytes = 208;
constexpr std::size_t kIdLength = 32;

std::uint64_t littleEndian64(const unsigned char* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// A 128-bit id of the header as the journal library writes it: 32 lowercase hex digits.
std::string hexId(const unsigned char* bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) {
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0xF];
  }
  return id;
}

bool isHexId(std::string_view text) {
  if (text.size() != kIdLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

enum class Verdict { kJournal, kNotOurs, kUnreadable };

// Reads the header of `name` in the folder open as `folder` into `summary`. kNotOurs:
// missing, not readable by this user, no regular file, no journal; kUnreadable: it might be
// one, but opening or reading failed.
Verdict readSummary(int folder, const char* name, FileSummary& summary,
                    platform::FileDescriptor& fd) {
  fd = platform::FileDescriptor(
      openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == EACCES || errno == EPERM || errno == ELOOP) {
      return Verdict::kNotOurs;
    }
    summary.error = errno;
    return Verdict::kUnreadable;
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) {
    summary.error = errno;
    return Verdict::kUnreadable;
  }
  if (!S_ISREG(status.st_mode)) return Verdict::kNotOurs;
  summary.device = status.st_dev;
  summary.inode = status.st_ino;
  unsigned char header[kHeaderBytes];
  const std::optional<std::size_t> read = platform::readAt(fd.get(), header, sizeof header, 0);
  if (!read) {
    summary.error = errno;
    return Verdict::kUnreadable;
  }
  if (*read < sizeof header || std::memcmp(header, kSignature.data(), kSignature.size()) != 0 ||
      littleEndian64(header + kHeaderSizeOffset) < kHeaderBytes) {
    return Verdict::kNotOurs;
  }
  summary.entries = littleEndian64(header + kEntryCountOffset);
  summary.tailRealtime = littleEndian64(header + kTailRealtimeOffset);
  summary.tailMonotonic = littleEndian64(header + kTailMonotonicOffset);
  summary.tailSeqnum = littleEndian64(header + kTailSeqnumOffset);
  summary.seqnumId = hexId(header + kSeqnumIdOffset);
  return Verdict::kJournal;
}

// Whether `a` comes before `b` in a walk from the newest end: the newer last entry first,
// then by path.
bool walkedBefore(const FileSummary& a, const FileSummary& b) {
  return a.tailRealtime != b.tailRealtime ? a.tailRealtime > b.tailRealtime : a.path < b.path;
}

// Keeps `file` open when it is among the kFilesKeptOpen that a walk reaches first of those
// listed so far; closes the one it displaces.
void keepOpenIfNewest(std::vector<FileSummary>& files, FileSummary& file,
                      platform::FileDescriptor fd) {
  FileSummary* last = nullptr;  // of the files kept open, the one a walk reaches last
  std::size_t kept = 0;
  for (FileSummary& other : files) {
    if (!other.descriptor) continue;
    ++kept;
    if (last == nullptr || walkedBefore(*last, other)) last = &other;
  }
  if (kept >= kFilesKeptOpen) {
    if (!walkedBefore(file, *last)) return;
    last->descriptor.reset();
  }
  file.descriptor = std::make_shared<const platform::FileDescriptor>(std::move(fd));
}

void addFilesOf(const std::string& folder, std::vector<FileSummary>& files) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name(entry->d_name);
    if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) continue;
    FileSummary summary;
    summary.path = folder + "/" + std::string(name);
    platform::FileDescriptor fd;
    switch (readSummary(dirfd(directory), entry->d_name, summary, fd)) {
      case Verdict::kJournal:
        if (summary.entries > 0) {
          keepOpenIfNewest(files, summary, std::move(fd));
          files.push_back(std::move(summary));
        }
        break;
      case Verdict::kUnreadable:
        summary.tailRealtime = UINT64_MAX;
        summary.tailMonotonic = UINT64_MAX;
        files.push_back(std::move(summary));
        break;
      case Verdict::kNotOurs:
        break;
    }
  }
  closedir(directory);
}

std::atomic<std::uint64_t> journalFileOpens{0};

}  // namespace

void countJournalFileOpen() { ++journalFileOpens; }

std::string machineIdFrom(const std::string& file) {
  platform::FileDescriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return "";
  char bytes[kIdLength + 2];
  const std::optional<std::size_t> read = platform::readAt(fd.get(), bytes, sizeof bytes, 0);
  if (!read) return "";
  std::string_view text(bytes, *read);
  if (text.ends_with('\n')) text.remove_suffix(1);
  return isHexId(text) ? std::string(text) : "";
}

std::vector<FileSummary> journalFilesIn(const std::vector<std::string>& folders) {
  std::vector<FileSummary> files;
  for (const std::string& folder : folders) addFilesOf(folder, files);
  return files;
}

std::vector<std::string> machineFolders(const std::vector<std::string>& directories,
                                        const std::string& machineId) {
  std::vector<std::string> folders;
  if (machineId.empty()) return folders;
  for (const std::string& directory : directories) folders.push_back(directory + "/" + machineId);
  return folders;
}

std::vector<FileSummary> machineJournalFiles(const std::vector<std::string>& directories,
                                             const std::string& machineIdFile) {
  return journalFilesIn(machineFolders(directories, machineIdFrom(machineIdFile)));
}

std::vector<std::string> directoryAndMachineFolders(const std::string& directory) {
  std::vector<std::string> folders{directory};
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return folders;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (!isHexId(name)) continue;
    const std::string folder = directory + "/" + std::string(name);
    struct stat status {};
    if (lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) folders.push_back(folder);
  }
  closedir(listing);
  return folders;
}

}  // namespace vek::journal

namespace vek::testing {
std::uint64_t journalFileOpenCount() { return journal::journalFileOpens.load(); }
}  // namespace vek::testing
