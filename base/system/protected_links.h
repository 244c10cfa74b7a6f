// Path resolution that follows a symbolic link only where a link planted by another user
// cannot be: the protected-links rule, applied by the reader itself whatever the machine's
// own setting, to every link met on the way, not only to the last component.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>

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
  // The path as the walk went, each link replaced by its text read against the link's own
  // directory ("/srv/out/report.txt" for a link "report.txt" naming "/srv/out/report.txt"),
  // for a caller that names it or works beside it.
  std::string path;
  // False only for a walk that lets a missing last component stand for a file to be made:
  // `directory` and `name` say where, and `info` is empty.
  bool exists = true;
};

// What a walk may do beyond resolveWithProtectedLinks.
struct WalkOptions {
  // A missing last component, named by the path itself and not by the text of a link that
  // ended it, gives a result that does not exist (in a directory that does).
  bool missingLastMayBeNew = false;
  // Told, before a link is followed, the path it leads to (its text read against its
  // directory, then the rest of the path); true stops the walk there, as a WalkStopped.
  std::function<bool(const std::string& destination)> stopBeforeLink;
};

// Why a walk ended short of the file.
struct WalkStopped {
  enum class Why {
    kError,              // `error` says why: ENOENT, ENOTDIR, ELOOP (more than 40 links), EACCES...
    kRefusedLink,        // `path` is a link the rule forbids, as the walk named it
    kStoppedBeforeLink,  // `path` is where the link stopBeforeLink stopped at leads
  };
  Why why = Why::kError;
  int error = 0;
  std::string path;
};

// As resolveWithProtectedLinks, for a path relative to the working directory too, with a
// reason when it ends short. The rule, the walk and the limit on links are the same.
std::variant<ResolvedPath, WalkStopped> walkWithProtectedLinks(const std::string& path,
                                                               const WalkOptions& options = {});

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
