// Giving back the pages of the journal files' mappings: the process's read-only shared
// mappings of the named files lose their resident pages and read the same after; every
// other mapping, of other files or of the same file mapped privately and written, is left
// as it was.
#include "platform/vek/journal_store_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "base/system/file_descriptor.h"
#include "tests/support/temp_dir.h"

namespace vek::journal {
namespace {

constexpr std::size_t kBytes = 4 << 20;

// The resident KiB of the mapping that starts at `address`, from /proc/self/smaps.
long residentKib(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  char start[32];
  std::snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(address));
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    // A mapping's own line: "start-end perms ..."; the lines of its figures end in "kB" or
    // name flags.
    const bool mappingLine =
        line.find(' ') > line.find('-') && !line.ends_with("kB") && !line.starts_with("VmFlags");
    if (mappingLine) {
      inside = line.starts_with(start);
    } else if (inside && line.starts_with("Rss:")) {
      return std::stol(line.substr(4));
    }
  }
  return -1;
}

class Mapping {
 public:
  Mapping(int fd, int protection, int flags)
      : bytes_(static_cast<char*>(mmap(nullptr, kBytes, protection, flags, fd, 0))) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() {
    if (bytes_ != MAP_FAILED) munmap(bytes_, kBytes);
  }
  char* bytes() const { return bytes_; }
  bool ok() const { return bytes_ != MAP_FAILED; }
  // Reads every page, so that all are resident.
  long touch() const {
    long sum = 0;
    for (std::size_t at = 0; at < kBytes; at += 4096) {
      sum += static_cast<const volatile char*>(bytes_)[at];
    }
    return sum;
  }

 private:
  char* bytes_;
};

TEST(JournalStorePagesTest, OnlyReadOnlySharedMappingsOfTheNamedFilesGiveBackTheirPages) {
  qztest::TempDir temp;
  std::string content(kBytes, '\0');
  for (std::size_t i = 0; i < kBytes; ++i) content[i] = static_cast<char>('a' + i % 26);
  const std::string journal = temp.writeFile("system.journal", content);
  const std::string other = temp.writeFile("other.journal", content);
  platform::FileDescriptor journalFd(open(journal.c_str(), O_RDONLY | O_CLOEXEC));
  platform::FileDescriptor writableFd(open(journal.c_str(), O_RDWR | O_CLOEXEC));
  platform::FileDescriptor otherFd(open(other.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  ASSERT_EQ(fstat(journalFd.get(), &status), 0);

  const Mapping shared(journalFd.get(), PROT_READ, MAP_SHARED);
  const Mapping written(writableFd.get(), PROT_READ | PROT_WRITE, MAP_PRIVATE);
  const Mapping unnamed(otherFd.get(), PROT_READ, MAP_SHARED);
  ASSERT_TRUE(shared.ok() && written.ok() && unnamed.ok());
  const long sum = shared.touch();
  unnamed.touch();
  written.touch();
  std::memset(written.bytes(), 'Z', kBytes);  // private copies, only in this mapping
  ASSERT_GE(residentKib(shared.bytes()), 4000);

  releaseMappedPages(
      {{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}});
  EXPECT_LT(residentKib(shared.bytes()), 100) << "the named file's shared mapping";
  EXPECT_GE(residentKib(unnamed.bytes()), 4000) << "another file's mapping";
  EXPECT_GE(residentKib(written.bytes()), 4000) << "a private written mapping of the same file";
  EXPECT_EQ(shared.touch(), sum) << "the pages read the same when mapped again";
  EXPECT_EQ(std::string(written.bytes(), 4), "ZZZZ") << "private writes are kept";
}

}  // namespace
}  // namespace vek::journal
