// Errors, help and version of the tools, written the one way they share.
#include "tools/tool_voice.h"

#include <cstdio>

#include "base/options/version_line.h"
#include "base/options/visible_text.h"

namespace vektools {

int failLine(std::string_view tool, const std::string& why) {
  const std::string line = std::string(tool) + ": " + qz::cli::visibleText(why) + "\n";
  std::fputs(line.c_str(), stderr);
  return 1;
}

int usageLine(std::string_view tool, const std::string& why) {
  const std::string line = qz::cli::usageErrorLine(tool, why);
  std::fputs(line.c_str(), stderr);
  return 2;
}

int showHelpOrVersion(Action action, const qz::cli::ProgramHelp& help,
                      std::span<const qz::cli::Option> table) {
  const std::string text =
      action == Action::kHelp ? qz::cli::helpText(help, table) : qz::cli::versionLine(help.name);
  std::fwrite(text.data(), 1, text.size(), stdout);
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  return failed ? failLine(help.name, "cannot write the output") : 0;
}

}  // namespace vektools
