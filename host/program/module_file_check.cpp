// The module file is opened without waiting and looked at before dlopen: its kind, then, for
// a native ELF file, whether every loadable segment lies within the file.
#include "host/program/module_file_check.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "base/system/file_descriptor.h"
#include "base/system/positioned_read.h"

namespace qz {
namespace {

using platform::FileDescriptor;

bool isNativeElf(const ElfW(Ehdr) & header) {
  constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
         header.e_ident[EI_CLASS] == kNativeClass;
}

// Whether every loadable segment that the program headers name lies within `fileSize`.
bool segmentsWithin(int fd, const ElfW(Ehdr) & header, std::uint64_t fileSize) {
  if (header.e_phentsize != sizeof(ElfW(Phdr))) return true;  // the loader refuses it itself
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!platform::readExactlyAt(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)),
                               header.e_phoff)) {
    return false;
  }
  for (const ElfW(Phdr) & segment : segments) {
    if (segment.p_type != PT_LOAD) continue;
    if (segment.p_offset > fileSize || segment.p_filesz > fileSize - segment.p_offset) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> moduleFileProblem(const std::string& file) {
  // Looked at before opening, so that a device is never opened at all; the check after
  // opening is the one that counts.
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) return std::nullopt;
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  FileDescriptor fd(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  if (fstat(fd.get(), &status) != 0) return std::nullopt;
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  ElfW(Ehdr) header{};
  if (!platform::readExactlyAt(fd.get(), &header, sizeof header, 0) || !isNativeElf(header)) {
    return std::nullopt;
  }
  if (!segmentsWithin(fd.get(), header, static_cast<std::uint64_t>(status.st_size))) {
    return "the file is cut short";
  }
  return std::nullopt;
}

}  // namespace qz
