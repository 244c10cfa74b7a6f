// The home directory that "~" stands for, from the user database: an absolute path, or the
// empty text when the user has none to use.
#pragma once

#include <pwd.h>

#include <string>
#include <string_view>

namespace platform {

// Whether a home can stand for "~": an absolute path. An empty or relative home would make
// "~" paths name files under the root or under whatever the working directory happens to be.
bool isUsableHome(std::string_view home);

// The entry's home when it is usable; empty for no entry, no home, an empty or relative one.
std::string homeOfUserEntry(const passwd* entry);

// The home of the user that runs the process, by the rule above.
std::string userHomeDirectory();

}  // namespace platform
