// Errors, help and version of the tools, written the one way they share.
#include "tools/tool_voice.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "base/options/version_line.h"
#include "base/options/visible_text.h"

namespace vektools {

// Gives the tools their shared exit statuses and output paths: 0 for help or version shown, 1 for
// a failure, 2 for a usage error. runCatching wraps the whole tool and turns escaped exceptions
// into failLine's single line. showHelpOrVersion also ends in failLine when its output is lost.
int failLine(std::string_view tool, const std::string& why) {
  const std::string line = std::string(tool) + ": " + qz::cli::visibleText(why) + "\n";
  std::fputs(line.c_str(), stderr);
  return 1;
}

int runCatching(std::string_view tool, int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return failLine(tool, "out of memory");
  } catch (const std::exception& e) {
    return failLine(tool, std::string("unexpected error: ") + e.what());
  } catch (...) {
    return failLine(tool, "unexpected error");
  }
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
  // Output is buffered, so a full disk may show only at the flush; ferror also catches a write
  // that failed earlier, since fwrite's result is not looked at.
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  return failed ? failLine(help.name, "cannot write the output") : 0;
}

}  // namespace vektools
