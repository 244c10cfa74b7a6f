// What the store's reader and writer both ask of a data file before they use it: that it is
// opened without following a link or waiting on what stands in its place, that it is a
// regular file, and what state its header is in. Failures carry a one-line reason.
#pragma once

#include <sys/types.h>

#include <string>

#include "base/errors/result.h"
#include "platform/vek/store_format.h"

namespace vek {

// `what`, a colon and the text of the current errno.
std::string systemError(const std::string& what);

// Opens the data file `name` in the directory behind `directoryFd` (AT_FDCWD: `name` is a
// path) with `flags` added to O_NOFOLLOW, O_NONBLOCK, O_NOCTTY and O_CLOEXEC: a link in its
// place is never followed (the open fails with ELOOP, and with O_CREAT creates nothing at
// the link's target), and no FIFO or device makes the open wait. dataFileHeaderState then
// refuses anything but a regular file, for which O_NONBLOCK changes nothing.
int openDataFile(int directoryFd, const char* name, int flags, mode_t mode = 0);

// Why an open of the data file `file` failed, from errno: "cannot <verb> FILE: reason", or
// that a link stands in its place.
std::string openFailure(const std::string& verb, const std::string& file);

// The state of the header of the data file behind `fd` (`file` names it in reasons); the
// reason instead when it is no regular file or cannot be read. A newer or foreign header is a
// state here; each caller decides what it means for it.
qz::Result<format::HeaderState> dataFileHeaderState(int fd, const std::string& file);

}  // namespace vek
