// What this machine calls itself: its host name and the release of its running kernel, as
// the kernel reports them (uname). Bytes as given: they may hold anything.
#pragma once

#include <string>

namespace platform {

struct MachineNames {
  std::string hostName;       // empty when the kernel gives none
  std::string kernelRelease;  // for instance "6.1.0-27-amd64"
};

MachineNames machineNames();

}  // namespace platform
