// qzreport: runs the logs reporter module once and writes its report.
#include <string>
#include <vector>

#include "host/program/report_program.h"

int main(int argc, char** argv) {
  return qz::runReportProgram(std::vector<std::string>(argv + 1, argv + argc));
}
