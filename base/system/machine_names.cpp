// The machine's names from uname(2).
#include "base/system/machine_names.h"

#include <sys/utsname.h>

#include <cstring>

namespace platform {
namespace {

// A field of struct utsname is NUL-terminated, but read no further than its array in case
// it is not.
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

MachineNames machineNames() {
  struct utsname names {};
  if (uname(&names) != 0) return {};
  return {fieldText(names.nodename), fieldText(names.release)};
}

}  // namespace platform
