// Keeps the resident share of the journal files small during a walk. The journal library
// maps its files in large windows, and each page a walk touches brings its neighbours with
// it (the kernel maps cached pages around a fault), so a walk that reads scattered entries,
// such as the kernel's, holds many times what it reads. Now and then the pages of the
// files' mappings are given back (they stay in the page cache; a later read maps them
// again).
#pragma once

#include <cstdint>
#include <vector>

namespace vek::journal {

// A file as the kernel identifies it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

class MappedPages {
 public:
  // Called once per examined entry: whether the process has mapped enough new pages since
  // the last release that the open files' pages should be given back now.
  bool dueAfterEntry();
  // Called after releaseMappedPages.
  void released();

 private:
  std::uint64_t entries_ = 0;
  long faultsAtRelease_ = -1;
};

// Gives back the pages of this process's read-only shared mappings of `files`.
void releaseMappedPages(const std::vector<FileIdentity>& files);

}  // namespace vek::journal
