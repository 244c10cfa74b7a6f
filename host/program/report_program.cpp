// The steps of one qzreport run, each failing with a one-line message.
#include "host/program/report_program.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <optional>

#include "base/options/date_argument.h"
#include "base/options/option_help.h"
#include "base/options/version_line.h"
#include "base/options/visible_text.h"
#include "base/system/file_place.h"
#include "base/system/machine_identity.h"
#include "base/system/posix_file_system.h"
#include "base/system/private_file.h"
#include "base/system/real_clock.h"
#include "base/system/working_directory.h"
#include "base/text/file_name_text.h"
#include "base/text/utf8.h"
#include "base/text/visible_controls.h"
#include "host/fleet/fleet_index.h"
#include "host/fleet/saved_report.h"
#include "host/output/report_output.h"
#include "host/program/command_line.h"
#include "host/program/findings_setup.h"
#include "host/program/plugin_loader.h"
#include "host/program/report_depth.h"
#include "host/redaction/redaction_map.h"
#include "host/redaction/report_redaction.h"
#include "host/render/date_text.h"
#include "host/render/findings_section.h"
#include "host/render/item_coverage.h"
#include "host/render/report_header.h"
#include "host/render/report_html_renderer.h"
#include "host/render/report_json_writer.h"
#include "host/render/report_ndjson_renderer.h"
#include "host/render/report_text_renderer.h"

namespace qz {
namespace {

constexpr const char* kProgramName = "qzreport";

// One write, so the line is never split by other output on standard error.
void writeErrorLine(const std::string& line) {
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
}

int fail(const std::string& message) {
  writeErrorLine(std::string(kProgramName) + ": " + message + "\n");
  return kExitFailure;
}

Result<std::string> pluginPathFor(const CommandLineOptions& options) {
  if (options.pluginPath) return *options.pluginPath;
  const std::optional<std::string> directory = executableDirectory();
  if (!directory) return Error{"cannot find the directory of this program (use --plugin PATH)"};
  const std::vector<std::string> candidates = defaultPluginPaths(*directory);
  if (std::optional<std::string> found = firstExistingFile(candidates)) return *found;
  std::string error = "no reporter module found (looked for";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    error += (i == 0 ? " '" : " and '") + candidates[i] + "'";
  }
  error += "; use --plugin PATH)";
  return Error{error};
}

// A report dictionary as the host framework makes it: an empty item list.
PropertyValue newHostObject() {
  Dictionary report;
  report.set(u"_items", List{});
  return report;
}

// The findings, when there are any, under their key after the header's.
void writeReportJson(const ReportHeader& header, const Dictionary& report,
                     const std::vector<findings::Finding>& found, OutputStream& out) {
  const PropertyValue headerValue = headerDictionary(header);
  if (found.empty()) {
    writeJsonWithLeadingMember(Text(kHeaderJsonKey), headerValue, report, out);
  } else {
    const PropertyValue findingsJson = findingsValue(found, reportSummary(report));
    writeJsonWithLeadingMembers({{kHeaderJsonKey, headerValue}, {kFindingsJsonKey, findingsJson}},
                                report, out);
  }
  out.write("\n");
}

void renderReport(const ReportHeader& header, const Dictionary& report,
                  const std::vector<findings::Finding>& found, ReportFormat format,
                  OutputStream& out) {
  switch (format) {
    case ReportFormat::kJson:
      writeReportJson(header, report, found, out);
      return;
    case ReportFormat::kHtml:
      renderReportHtml(header, report, found, out);
      return;
    case ReportFormat::kText:
      renderReportText(header, report, found, out);
      return;
    case ReportFormat::kNdjson:
      renderReportNdjson(header, report, found, out);
      return;
  }
}

// The settings the module is configured with, from the options: without options of the
// module's own, the dictionary is empty.
PropertyValue moduleSettings(const CommandLineOptions& options, std::int64_t now) {
  Dictionary settings;
  if (options.catalogue) settings.set(u"catalogue", platform::decodeFileName(*options.catalogue));
  if (options.sourcesDirectory) {
    settings.set(u"sourcesDirectory", platform::decodeFileName(*options.sourcesDirectory));
  }
  // The dates' forms were checked with the options; here they are read against the clock.
  for (const auto& [text, key] :
       {std::pair{&options.since, u"since"}, std::pair{&options.until, u"until"}}) {
    if (!*text) continue;
    if (const std::optional<std::int64_t> moment =
            cli::parseDateArgument(**text, now, options.utc)) {
      settings.set(key, Date{static_cast<double>(*moment)});
    }
  }
  if (options.priority)
    settings.set(u"priority", Number(static_cast<std::int32_t>(*options.priority)));
  if (options.boot) settings.set(u"boot", platform::decodeFileName(*options.boot));
  const auto names = [](const std::vector<std::string>& keys) {
    List list;
    list.reserve(keys.size());
    for (const std::string& key : keys)
      list.push_back(PropertyValue(platform::decodeFileName(key)));
    return list;
  };
  if (options.only) settings.set(u"only", names(*options.only));
  if (!options.skip.empty()) settings.set(u"skip", names(options.skip));
  if (options.isoDates) settings.set(u"isoDates", Number(std::int32_t{1}));
  if (options.utc && options.isoDates) settings.set(u"utc", Number(std::int32_t{1}));
  return settings;
}

// The narrowing asked for, for the header: "since 2026-12-22T12:30:00Z, priority err or more
// urgent, boot -1, only vek_messages_description".
Text narrowingText(const CommandLineOptions& options, const Dictionary& settings) {
  static constexpr const char* kLevels[] = {"emerg",   "alert",  "crit", "err",
                                            "warning", "notice", "info", "debug"};
  std::string text;
  const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  for (const auto& [key, word] : {std::pair{u"since", "since "}, std::pair{u"until", "until "}}) {
    const PropertyValue* value = settings.find(Text(key));
    if (value != nullptr && value->date() != nullptr) {
      add(word + isoDateText(*value->date()).value_or("?"));
    }
  }
  if (options.priority)
    add(std::string("priority ") + kLevels[*options.priority & 7] + " or more urgent");
  if (options.boot) add("boot " + *options.boot);
  const auto join = [](const std::vector<std::string>& keys) {
    std::string list;
    for (const std::string& key : keys) list += (list.empty() ? "" : " ") + key;
    return list;
  };
  if (options.only) add("only " + join(*options.only));
  if (!options.skip.empty()) add("all but " + join(options.skip));
  return platform::decodeFileName(text);
}

// The name keys the module says its catalogue has, after configure.
std::vector<Text> moduleItemNames(const QZReporter& reporter) {
  std::vector<Text> names;
  const PropertyValue* facts = reporter.reportFacts();
  const Dictionary* dictionary = facts != nullptr ? facts->dictionary() : nullptr;
  const PropertyValue* listed = dictionary != nullptr ? dictionary->find(u"itemNames") : nullptr;
  if (listed == nullptr || listed->list() == nullptr) return names;
  for (const PropertyValue& name : *listed->list()) {
    if (const Text* text = name.text()) names.push_back(*text);
  }
  return names;
}

// The usage error for a name key of --only or --skip that the module's catalogue lacks, or
// nothing when every one is known.
std::optional<std::string> unknownNameKey(const CommandLineOptions& options,
                                          const std::vector<Text>& known) {
  for (const auto& [keys, option] :
       {std::pair{options.only.value_or(std::vector<std::string>{}), "--only"},
        std::pair{options.skip, "--skip"}}) {
    for (const std::string& key : keys) {
      if (std::find(known.begin(), known.end(), platform::decodeFileName(key)) == known.end()) {
        return "unknown name key " + cli::quotedText(key) + " for " + option +
               ", which --list-items lists";
      }
    }
  }
  return std::nullopt;
}

// The module's reason that --boot names no boot of its store, after configure; nothing when
// it found the boot.
std::optional<std::string> bootProblem(const QZReporter& reporter) {
  const PropertyValue* facts = reporter.reportFacts();
  const Dictionary* dictionary = facts != nullptr ? facts->dictionary() : nullptr;
  const PropertyValue* problem = dictionary != nullptr ? dictionary->find(u"bootProblem") : nullptr;
  if (problem == nullptr || problem->text() == nullptr) return std::nullopt;
  return platform::encodeUtf8Lossy(*problem->text());
}

// The site's words to hide: its drop-in directory, the file or directory the options name,
// then the options' own words. A problem in any of them stops the run, as a report redacted
// without what the site asked to hide would go out with it.
Result<redact::SiteKnowledge> siteKnowledge(const CommandLineOptions& options) {
  const platform::PosixFileSystem files;
  std::vector<std::string> places = {redact::kSiteKnowledgeDirectory};
  if (options.redactConfigPath) places.push_back(*options.redactConfigPath);
  redact::SiteKnowledge site;
  for (std::size_t p = 0; p < places.size(); ++p) {
    const redact::SiteKnowledgeRead read = redact::readSiteKnowledge(files, places[p], p == 0);
    if (!read.problems.empty()) return Error{"redaction settings: " + read.problems.front().text()};
    site.add(read.knowledge);
  }
  site.words.insert(site.words.end(), options.redactWords.begin(), options.redactWords.end());
  site.domains.insert(site.domains.end(), options.redactDomains.begin(),
                      options.redactDomains.end());
  site.allow.insert(site.allow.end(), options.redactAllow.begin(), options.redactAllow.end());
  if (options.redactPattern) {
    if (std::optional<std::string> problem = redact::patternProblem(*options.redactPattern)) {
      return Error{"option --redact-pattern: " + platform::visibleName(*problem)};
    }
    site.patterns.push_back(*options.redactPattern);
  }
  return site;
}

// Replaces this machine's names and secrets in the header and the report, in the order they
// are read, and writes the mapping file when one is asked for (or, for a dry run, the listing
// of what was replaced into `dryRun`); a one-line reason when that cannot be done. The report
// is the host's own object, so it is rewritten in place.
Status redactReport(Dictionary& report, const CommandLineOptions& options, ReportHeader& header,
                    std::string& dryRun) {
  Result<redact::SiteKnowledge> site = siteKnowledge(options);
  if (!site) return Error{site.error()};
  redact::Redactor redactor(platform::readMachineIdentity("/", platform::localHostName()), *site);
  redact::RedactionTally tally;
  redact::RedactionTally* counting = options.redactDryRun ? &tally : nullptr;
  for (const HeaderField& field : kHeaderFields) {
    if (std::optional<Text>& value = header.*field.text) {
      redact::redactText(*value, redactor, counting, "header");
    }
  }
  redact::redactDictionary(report, redactor, counting);
  // The header says that the report was redacted, and what was replaced, so that its reader
  // knows the stand-ins for what they are.
  std::string categories;
  for (const std::string_view category : redactor.categoriesReplaced()) {
    categories += (categories.empty() ? "" : ", ") + std::string(category);
  }
  header.redaction = platform::decodeFileName(categories.empty() ? "yes, nothing found to replace"
                                                                 : "yes: " + categories);
  if (counting) dryRun = redact::dryRunText(tally, redactor, options.redactShowValues);
  if (!options.redactMapPath) return {};
  if (const Status written = platform::writeNewPrivateFile(
          *options.redactMapPath, redact::mappingText(redactor.replacements()));
      !written) {
    return Error{"redaction map: " + written.error()};
  }
  return {};
}

// The fleet index of a folder: nothing on standard output, one line for a folder that cannot
// be read or an index that cannot be written.
int runIndex(const std::string& directory) {
  const std::optional<std::string> absolute = platform::absolutePath(directory);
  if (!absolute) {
    return fail("cannot find the working directory for '" + platform::visibleName(directory) + "'");
  }
  signal(SIGXFSZ, SIG_IGN);
  const Result<fleet::IndexResult> built = fleet::buildFleetIndex(*absolute, gatherReportHeader());
  if (!built) return fail(built.error());
  return kExitSuccess;
}

// A saved JSON report written again in the format asked for: no module, no update.
int runFromJson(const CommandLineOptions& options) {
  std::optional<OutputTarget> target;
  if (options.outputPath) {
    Result<OutputTarget> resolved = resolveOutputTarget(*options.outputPath);
    if (!resolved) return fail(resolved.error());
    target = std::move(resolved).value();
  }
  const std::string& path = *options.fromJsonPath;
  const std::optional<std::string> absolute = platform::absolutePath(path);
  if (!absolute)
    return fail("cannot find the working directory for '" + platform::visibleName(path) + "'");
  Result<fleet::SavedReport> loaded = fleet::loadSavedReport(*absolute);
  if (!loaded) {
    return fail("cannot read the report '" + platform::visibleName(path) + "': " + loaded.error());
  }
  fleet::SavedReport& saved = *loaded;
  // The saved findings are shown as they were found, in whatever format is asked for.
  const std::vector<findings::Finding> found = takeSavedFindings(saved.report);
  const ReportWriter render = [&](OutputStream& out) {
    renderReport(saved.header, saved.report, found, options.format, out);
  };
  signal(SIGXFSZ, SIG_IGN);
  const Status written = target ? writeReportTo(*target, render) : writeToStandardOutput(render);
  return written ? kExitSuccess : fail(written.error());
}

int runWithOptions(const CommandLineOptions& options) {
  if (options.indexDirectory) return runIndex(*options.indexDirectory);
  if (options.fromJsonPath) return runFromJson(options);
  // Decided first, so that a refused output name costs no update, and so that a descriptor
  // named is one this process was given, never one the module opened.
  std::optional<OutputTarget> target;
  if (options.outputPath) {
    Result<OutputTarget> resolved = resolveOutputTarget(*options.outputPath);
    if (!resolved) return fail(resolved.error());
    target = std::move(resolved).value();
    // Two spellings of one name, or links to one place, are one file as well.
    if (options.redactMapPath && platform::samePlace(*options.redactMapPath, *options.outputPath)) {
      writeErrorLine(
          cli::usageErrorLine(kProgramName, "options --redact-map and --output name one file"));
      return kExitUsage;
    }
  }

  // A parent may have set SIGCHLD to be ignored (some service managers and scripts do); the
  // kernel would then reap the module's commands itself, their statuses could not be read
  // and every command item would be lost.
  signal(SIGCHLD, SIG_DFL);

  const Result<std::string> pluginPath = pluginPathFor(options);
  if (!pluginPath) return fail(pluginPath.error());

  Result<std::unique_ptr<LoadedPlugin>> loaded = loadPlugin(*pluginPath);
  if (!loaded) return fail(loaded.error());
  const std::unique_ptr<LoadedPlugin> plugin = std::move(loaded).value();

  // The rules are read and compiled while the module is at work.
  std::future<FindingsSetup> findingsSetup;
  if (options.findings) {
    findingsSetup = std::async(std::launch::async, [&options] { return prepareFindings(options); });
  }

  // The time the report is taken: before the update begins.
  ReportHeader header = gatherReportHeader();
  std::unique_ptr<QZReporter> reporter;
  PropertyValue hostObject = newHostObject();
  Dictionary* report = nullptr;
  try {
    reporter.reset(plugin->factory()());
    if (!reporter) return fail("reporter module '" + *pluginPath + "' made no reporter");
    const PropertyValue settings = moduleSettings(
        options, static_cast<std::int64_t>(platform::RealClock().now().secondsSince1970));
    reporter->configure(settings);
    if (options.listItems || options.only || !options.skip.empty()) {
      const std::vector<Text> names = moduleItemNames(*reporter);
      if (options.listItems) {
        std::string text;
        for (const Text& name : names) text += platform::encodeUtf8Lossy(name) + "\n";
        const Status written = writeToStandardOutput([&](OutputStream& out) { out.write(text); });
        return written ? kExitSuccess : fail(written.error());
      }
      if (const std::optional<std::string> unknown = unknownNameKey(options, names)) {
        writeErrorLine(cli::usageErrorLine(kProgramName, *unknown));
        return kExitUsage;
      }
    }
    if (const std::optional<std::string> problem = bootProblem(*reporter)) {
      return fail("--boot " + cli::quotedText(options.boot.value_or("0")) + ": " + *problem);
    }
    report = reporter->updateDictionary(hostObject);
    if (report == nullptr) return fail("the reporter returned no report");
    // Deeper data would take the host's walkers, which recurse, past their stack.
    if (nestsDeeperThan(*report, kMaxReportDepth) ||
        (reporter->reportFacts() != nullptr &&
         nestsDeeperThan(*reporter->reportFacts(), kMaxReportDepth))) {
      return fail("the reporter's report nests deeper than " + std::to_string(kMaxReportDepth) +
                  " levels");
    }
    addReportFacts(reporter->reportFacts(), header);
    // What the report covers, when a narrowing or --coverage asks: never in a report without.
    if (options.narrows() || options.coverage) {
      header.coverage = itemCoverageOf(reporter->reportFacts());
    }
    // --iso-dates alone changes the dates' form and narrows nothing: no line for it.
    if (options.narrows()) {
      Text narrowing = narrowingText(options, *settings.dictionary());
      if (!narrowing.empty()) header.narrowing = std::move(narrowing);
    }
  } catch (const std::exception& e) {
    return fail(std::string("the reporter failed: ") + e.what());
  } catch (...) {
    return fail("the reporter failed");
  }

  std::string dryRun;
  if (options.redact) {
    try {
      if (const Status redacted = redactReport(*report, options, header, dryRun); !redacted) {
        return fail(redacted.error());
      }
    } catch (const std::exception& e) {
      return fail(std::string("cannot redact the report: ") + e.what());
    }
  }

  // After redaction, so that the findings quote only what the report shows.
  std::vector<findings::Finding> found;
  if (findingsSetup.valid()) {
    const FindingsSetup setup = findingsSetup.get();
    for (const std::string& problem : setup.problems)
      writeErrorLine(std::string(kProgramName) + ": " + problem + "\n");
    try {
      if (setup.engine) found = findings::reportFindings(*report, *setup.engine);
    } catch (const std::exception& e) {
      writeErrorLine(std::string(kProgramName) + ": cannot look for findings: " + e.what() + "\n");
    }
  }

  const ReportWriter render = [&](OutputStream& out) {
    if (options.redactDryRun) {
      out.write(dryRun);
      return;
    }
    renderReport(header, *report, found, options.format, out);
  };
  // A write past the file size limit then fails with EFBIG, which the writers report, instead
  // of ending the process with a temporary file left behind. Set only now: the commands the
  // module ran did not inherit it.
  signal(SIGXFSZ, SIG_IGN);
  Status written;
  try {
    written = target ? writeReportTo(*target, render) : writeToStandardOutput(render);
  } catch (const std::exception& e) {
    return fail(std::string("cannot write the report: ") + e.what());
  }
  return written ? kExitSuccess : fail(written.error());
}

}  // namespace

int runReportProgram(const std::vector<std::string>& arguments) {
  const auto parsed = parseCommandLine(arguments);
  if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
    writeErrorLine(cli::usageErrorLine(kProgramName, error->message));
    return kExitUsage;
  }
  const CommandLineOptions& options = std::get<CommandLineOptions>(parsed);
  if (options.showHelp || options.showVersion) {
    const std::string text =
        options.showHelp ? usageText(kProgramName) : cli::versionLine(kProgramName);
    const Status written = writeToStandardOutput([&](OutputStream& out) { out.write(text); });
    return written ? kExitSuccess : fail(written.error());
  }
  return runWithOptions(options);
}

}  // namespace qz
