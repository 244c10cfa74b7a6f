// The steps of one qzreport run, each failing with a one-line message.
#include "host/report_program.h"

#include <unistd.h>

#include <exception>
#include <memory>
#include <optional>

#include "host/command_line.h"
#include "host/plugin_loader.h"
#include "host/report_json_writer.h"
#include "host/report_output.h"
#include "host/report_text_renderer.h"

namespace qz {
namespace {

// Takes a run from its arguments to its exit status. runReportProgram settles usage errors and
// help itself and hands other runs to runWithOptions, which finds a module, loads it, lets its
// reporter work on a host object, renders the resulting report into one string and writes that
// out. Each step needs the result of the one before, and a failed step ends the run through
// fail(), which prints the message and passes back the exit status.
constexpr const char* kProgramName = "qzreport";

int fail(const std::string& message, int status = kExitFailure) {
  // One write, so the line is never split by other output on standard error.
  const std::string line = std::string(kProgramName) + ": " + message + "\n";
  // A failed or short write is dropped on purpose: there is nowhere left to report it, and the
  // exit status still tells the caller.
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
  return status;
}

std::optional<std::string> pluginPathFor(const CommandLineOptions& options, std::string& error) {
  // A path given by the user is taken as it stands; whether it can be loaded shows only in
  // loadPlugin.
  if (options.pluginPath) return options.pluginPath;
  const std::optional<std::string> directory = executableDirectory();
  if (!directory) {
    error = "cannot find the directory of this program (use --plugin PATH)";
    return std::nullopt;
  }
  const std::vector<std::string> candidates = defaultPluginPaths(*directory);
  if (std::optional<std::string> found = firstExistingFile(candidates)) return found;
  error = "no reporter module found (looked for";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Two candidates a and b give "(looked for 'a' and 'b'; use --plugin PATH)".
    error += (i == 0 ? " '" : " and '") + candidates[i] + "'";
  }
  error += "; use --plugin PATH)";
  return std::nullopt;
}

// A report dictionary as the host framework makes it: an empty item list.
PropertyValue newHostObject() {
  Dictionary report;
  report.set(u"_items", List{});
  return report;
}

std::string renderReport(const Dictionary& report, ReportFormat format) {
  return format == ReportFormat::kJson ? jsonText(report) + "\n" : renderReportText(report);
}

int runWithOptions(const CommandLineOptions& options) {
  std::string error;
  const std::optional<std::string> pluginPath = pluginPathFor(options, error);
  if (!pluginPath) return fail(error);

  auto loaded = loadPlugin(*pluginPath);
  if (const std::string* loadError = std::get_if<std::string>(&loaded)) return fail(*loadError);
  const std::unique_ptr<LoadedPlugin> plugin = std::move(std::get<0>(loaded));

  // Declared after `plugin` because locals are destroyed in reverse order: the reporter, made by
  // the module's factory, must go while the LoadedPlugin still exists.
  std::unique_ptr<QZReporter> reporter;
  PropertyValue hostObject = newHostObject();
  std::string rendered;
  try {
    reporter.reset(plugin->factory()());
    if (!reporter) return fail("reporter module '" + *pluginPath + "' made no reporter");
    const Dictionary* report = reporter->updateDictionary(hostObject);
    if (report == nullptr) return fail("the reporter returned no report");
    // Rendered while the reporter and the host object are both alive, since `report` is only a
    // borrowed pointer.
    rendered = renderReport(*report, options.format);
  } catch (const std::exception& e) {
    return fail(std::string("the reporter failed: ") + e.what());
  } catch (...) {
    return fail("the reporter failed");
  }

  // Output begins only when the whole text is ready, so a failure in an earlier step leaves the
  // output file untouched.
  const std::optional<std::string> writeError =
      options.outputPath ? writeReportFile(*options.outputPath, rendered)
                         : writeToStandardOutput(rendered);
  return writeError ? fail(*writeError) : kExitSuccess;
}

}  // namespace

int runReportProgram(const std::vector<std::string>& arguments) {
  const auto parsed = parseCommandLine(arguments);
  if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
    return fail(error->message + " (see --help)", kExitUsage);
  }
  const CommandLineOptions& options = std::get<CommandLineOptions>(parsed);
  // Help is answered before any module is looked for, so it works without one.
  if (options.showHelp) {
    const std::optional<std::string> writeError = writeToStandardOutput(usageText(kProgramName));
    return writeError ? fail(*writeError) : kExitSuccess;
  }
  return runWithOptions(options);
}

}  // namespace qz
