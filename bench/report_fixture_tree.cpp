// Builds the whole-report benchmark's machine on disk (bench/support/report_fixture.h),
// prints its root on one line and keeps it until standard input ends, so that a script can
// run whole qzreport processes on it through the tests' fixture module.
#include <cstdio>
#include <iostream>
#include <string>

#include "bench/support/report_fixture.h"

int main() {
  const qzbench::ReportFixture fixture;
  std::printf("%s\n", fixture.root.c_str());
  std::fflush(stdout);
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}
