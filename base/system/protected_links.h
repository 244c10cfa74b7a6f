// Path resolution that follows a symbolic link only where a link planted by another user
// cannot be: the protected-links rule, applied by the reader itself whatever the machine's
// own setting, to every link met on the way, not only to the last component.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "base/system/file_descriptor.h"

namespace platform {

// A link found in `directory` may be followed by `follower` when that directory can be
// written by its owner alone, or when the link belongs to the follower or to the directory's
// owner. A directory that its group or everyone may write (sticky or not) is one where
// another user could have put the link.
bool mayFollowLink(const struct stat& directory, const struct stat& link, uid_t follower);

// What a path leads to, and its attributes, never those of a link: a directory reached on the
// way, open (without read rights), or none for "/", and the rest of the path from there, in
// which no link stands ("." where the path ends at that directory). The rest is opened again
// with every link refused.
struct ResolvedPath {
  FileDescriptor directory;
  std::string name;
  struct stat info {};
};

// Resolves an absolute path: in one step where no link stands on it (the common case), else
// one component at a time from "/", each opened relative to the directory before it, so that
// no component can be swapped between its check and its use, and every link met followed only
// as mayFollowLink allows for the effective user. Nothing when a component is missing or is
// not a directory where one is needed, when a link may not be followed, or after 40 links (a
// loop).
std::optional<ResolvedPath> resolveWithProtectedLinks(const std::string& path);

// Opens what was resolved with `flags`, never through a link put in its place since: -1 with
// errno when it cannot be opened. The caller checks that it is the file that was resolved.
int openResolved(const ResolvedPath& resolved, int flags);

}  // namespace platform
