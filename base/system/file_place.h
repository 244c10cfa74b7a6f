// Where a name leads in the file system, for telling whether two names given for two files
// would land on one: its folder's identity (links followed) and the final name, with a link
// there followed too, whether or not anything exists at its end.
#pragma once

#include <string>

namespace platform {

// Whether `a` and `b` name one place: the same final name in the same folder, once every
// link on the way (and at the end) is followed. False when either folder cannot be found.
bool samePlace(const std::string& a, const std::string& b);

}  // namespace platform
