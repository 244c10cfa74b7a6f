// Who may read a file, said for a person: the reason given when a log cannot be read by the
// user who runs the report ("readable by root and the group adm"), so that he knows which
// group would let him read it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "readable by OWNER and the group GROUP", "readable by OWNER only", "readable by everyone",
// or "readable by nobody" from the mode and the owners in `info`; owners without a name in
// the user or group database by their numbers.
// Groups the file's access list lets read it, beside its own group (the journal's files on
// Debian let "adm" read them this way), are named after that group: "readable by root and the
// groups systemd-journal and adm".
std::string readersOf(const struct stat& info, const std::vector<gid_t>& listGroups = {});

// The groups a POSIX access list (the bytes of the "system.posix_acl_access" attribute) lets
// read, its mask applied; none for bytes of another form.
std::vector<gid_t> readingGroupsOfAccessList(std::string_view list);

}  // namespace platform
