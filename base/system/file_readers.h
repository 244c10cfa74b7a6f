// Who may read a file, said for a person: the reason given when a log cannot be read by the
// user who runs the report ("readable by root and the group adm"), so that he knows which
// group would let him read it.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// "readable by OWNER and the group GROUP", "readable by OWNER only", "readable by everyone",
// or "readable by nobody" from the mode and the owners in `info`; owners without a name in
// the user or group database by their numbers.
std::string readersOf(const struct stat& info);

}  // namespace platform
