// Reading the rules goes through the real file system; compiling them takes a good part of
// a second's tenth, which is why the program does this while the module is at work.
#include "host/program/findings_setup.h"

#include <exception>

#include "base/options/visible_text.h"
#include "base/system/posix_file_system.h"
#include "host/findings/rule_files.h"
#include "host/program/plugin_loader.h"

namespace qz {
namespace {

// Far above any database of a few hundred rules; a larger file is not read.
constexpr std::uint64_t kMaxPrebuiltBytes = 64 * 1024 * 1024;

}  // namespace

std::vector<std::string> shippedRulesPaths(std::string_view executableDirectory) {
  const std::string directory(executableDirectory);
  return {directory + "/qzreport-findings.toml",
          directory + "/" + QZ_DATA_DIR_FROM_BIN + "/qzlogs/findings.toml"};
}

std::vector<std::string> prebuiltDatabasePaths(std::string_view executableDirectory) {
  const std::string directory(executableDirectory);
  return {directory + "/qzreport-findings.hsdb",
          directory + "/" + QZ_PLUGIN_DIR_FROM_BIN + "/../findings.hsdb"};
}

FindingsSetup prepareFindings(const CommandLineOptions& options) {
  FindingsSetup setup;
  try {
    const std::optional<std::string> directory = executableDirectory();
    const std::vector<std::string> candidates =
        directory ? shippedRulesPaths(*directory) : std::vector<std::string>{};
    const std::optional<std::string> shipped = firstExistingFile(candidates);
    platform::PosixFileSystem files;
    if (!shipped) {
      setup.problems.push_back("no findings rules file found" +
                               (candidates.empty()
                                    ? std::string()
                                    : " (looked for " + cli::quotedText(candidates.back()) + ")"));
    }
    findings::LoadedRules loaded =
        findings::loadRules(files, shipped.value_or(""),
                            options.findingsDirectory.value_or(findings::kSiteRulesDirectory));
    for (const config::ConfigProblem& problem : loaded.problems) {
      setup.problems.push_back(problem.text());
    }
    for (const std::string& id :
         findings::selectRules(loaded.rules, options.findingsOnly, options.findingsSkip)) {
      setup.problems.push_back("no findings rule " + cli::quotedText(id));
    }
    // The database made at build time, when there is one beside the rules file found: used
    // only if it was made from exactly the patterns of the rules in use.
    std::string prebuilt;
    if (shipped && directory) {
      const std::vector<std::string> databases = prebuiltDatabasePaths(*directory);
      const std::size_t which = *shipped == candidates.front() ? 0 : 1;
      prebuilt = files.readFromOffset(databases[which], 0, kMaxPrebuiltBytes).value_or("");
    }
    findings::RuleEngine::Compiled compiled =
        findings::RuleEngine::compile(std::move(loaded.rules), prebuilt);
    for (const config::ConfigProblem& problem : compiled.problems) {
      setup.problems.push_back(problem.text());
    }
    setup.engine = std::move(compiled.engine);
  } catch (const std::exception& e) {
    setup.problems.push_back(std::string("cannot prepare the findings rules: ") + e.what());
    setup.engine.reset();
  }
  return setup;
}

}  // namespace qz
