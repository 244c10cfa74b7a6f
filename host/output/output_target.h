// What the name given to --output stands for, decided before anything is written:
//
// - a descriptor of this process: "-" and "/dev/stdout" (standard output), "/dev/stderr",
//   "/dev/fd/N", "/proc/self/fd/N": written to through that very descriptor, so that
//   `--output /dev/stdout >> log` appends as the shell arranged;
// - a regular file, or a name where nothing is yet: replaced whole (a temporary file beside
//   it, renamed over it), the replaced file's mode kept, unless another user planted it in
//   a directory others may write to (the same rule as for links): then the report is made
//   as a new file, and the planter gets neither its ownership nor a mode of their choosing;
// - anything else that exists (a terminal, a pipe, a device): written to where it stands.
//
// Symbolic links on the name are followed one by one, each only where the protected-links
// rule allows (platform::walkWithProtectedLinks, the walk every file the programs open goes
// through): in a directory that others than its owner may write to, a link is followed only
// when it belongs to the running user or to the directory's owner. A link it forbids is
// refused, and nothing is written.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/errors/result.h"
#include "base/system/protected_links.h"

namespace qz {

struct OutputTarget {
  enum class Kind {
    kDescriptor,    // `fd`, a duplicate of the named descriptor, ours to close
    kReplace,       // `path`, replaced whole; `attributesToKeep` those of the file there
    kWriteInPlace,  // `resolved` (at `path`), opened and written to
  };
  Kind kind = Kind::kReplace;
  int fd = -1;
  std::string path;  // where the walk found it, each link replaced by its text
  // What the walk found, for a target written in place: opened from the walk's own
  // directory, never through a link put there since.
  std::shared_ptr<const platform::ResolvedPath> resolved;
  std::optional<struct stat> attributesToKeep;
  std::string shownName;  // the name as the user gave it, for error lines
};

// The target `name` stands for, or a one-line reason to refuse it.
Result<OutputTarget> resolveOutputTarget(const std::string& name);

// The descriptor a name of this process's descriptors stands for ("-", "/dev/stdout",
// "/dev/fd/3", ...), if it is one.
std::optional<int> descriptorNamed(const std::string& name);

// The protected-links rule (platform::mayFollowLink), for links and for files alike: may
// `user` trust `entry` (follow it, keep its attributes), which stands in `directory`? Yes
// unless others than the directory's owner may write there and the entry belongs to neither
// `user` nor that owner.
bool mayTrustEntry(const struct stat& entry, const struct stat& directory, uid_t user);

}  // namespace qz
