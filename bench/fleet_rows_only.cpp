// The fleet index's rows alone: every JSON file of a folder read in one streaming pass, the
// rows sorted, nothing written. Beside `qzreport --index` (which also makes each report's
// page and writes the index), its peak memory is what streaming the reports costs.
//
//   fleet_rows_only DIR
#include <cstdio>
#include <string>

#include "base/system/working_directory.h"
#include "host/fleet/fleet_index.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fleet_rows_only DIR\n", stderr);
    return 2;
  }
  const std::optional<std::string> directory = platform::absolutePath(argv[1]);
  if (!directory) return 1;
  auto rows = qz::fleet::readFleetRows(*directory);
  if (!rows) {
    std::fprintf(stderr, "%s\n", rows.error().c_str());
    return 1;
  }
  std::printf("%zu rows\n", rows->size());
  return 0;
}
