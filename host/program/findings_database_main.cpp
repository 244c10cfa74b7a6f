// Compiles the shipped findings rules once, at build time, into a database file that
// qzreport loads instead of compiling them on every run (it compiles them itself whenever the
// file does not fit the rules it uses). Made for any machine the matching library runs on.
//
//   qzreport-findings-database RULES.toml DATABASE
#include <iostream>
#include <string>

#include "base/system/posix_file_system.h"
#include "host/findings/rule_engine.h"
#include "host/findings/rule_files.h"
#include "host/output/output_target.h"
#include "host/output/report_output.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qzreport-findings-database RULES.toml DATABASE\n";
    return 2;
  }
  platform::PosixFileSystem files;
  findings::LoadedRules loaded = findings::loadRules(files, argv[1], "");
  auto compiled = findings::RuleEngine::compile(std::move(loaded.rules), {},
                                                findings::RuleEngine::Target::kAnyMachine);
  bool failed = false;
  for (const auto* problems : {&loaded.problems, &compiled.problems}) {
    for (const config::ConfigProblem& problem : *problems) {
      std::cerr << "qzreport-findings-database: " << problem.text() << "\n";
      failed = true;
    }
  }
  if (failed) return 1;
  const std::string database = compiled.engine->databaseFile();
  qz::Result<qz::OutputTarget> target = qz::resolveOutputTarget(argv[2]);
  if (!target) {
    std::cerr << "qzreport-findings-database: " << target.error() << "\n";
    return 1;
  }
  const qz::Status written =
      qz::writeReportTo(*target, [&](qz::OutputStream& out) { out.write(database); });
  if (!written) {
    std::cerr << "qzreport-findings-database: " << written.error() << "\n";
    return 1;
  }
  return 0;
}
