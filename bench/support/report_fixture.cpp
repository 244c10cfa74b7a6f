// The whole-report fixture tree: its contents and how the catalogue lays them out.
#include "bench/support/report_fixture.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <variant>

#include "base/text/utf8.h"
#include "bench/support/log_lines.h"
#include "bench/support/sparse_file.h"
#include "bench/support/system_messages.h"
#include "reporter/catalogue.h"

namespace qzbench {
namespace {

constexpr std::size_t kRealTail = 200 * 1024;
constexpr std::int64_t kDefaultStoreMessages = 1'000'000;
constexpr std::int64_t kDiagnosticMessages = 100'000;

std::string repeatedTo(std::size_t size, const std::string& line) {
  std::string out;
  out.reserve(size + line.size());
  while (out.size() < size) out += line;
  out.resize(size);
  // Do not end inside a character.
  while ((static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
  if ((static_cast<unsigned char>(out.back()) & 0x80) != 0) out.pop_back();
  return out;
}

// The firmware variables and the power log carry tabs, which the collector widens.
std::string firmwareVariables() {
  return repeatedTo(kCommandOutput, "console-speed\t115200 parity=none bits=8\tpersistent\n");
}
std::string powerLog() {
  return repeatedTo(kCommandOutput,
                    "2026-12-22 15:46:37 +0000 Suspend\tpower state 3 after 900 s without "
                    "input\tsupply: mains, cell at 100%\n");
}
// A device tree drawn with three-byte box characters: 1 MiB decodes to about 0.4 million code
// units, under the retry length, so the registry runs once.
std::string registryTree() {
  std::string rule;
  for (int i = 0; i < 40; ++i) rule += "\xE2\x94\x81";  // U+2501 BOX DRAWINGS HEAVY HORIZONTAL
  // U+2502 LIGHT VERTICAL, U+251C LIGHT VERTICAL AND RIGHT, U+2500 LIGHT HORIZONTAL
  return repeatedTo(kCommandOutput,
                    "\xE2\x94\x82 \xE2\x94\x82 \xE2\x94\x9C\xE2\x94\x80o " + rule + " id 0x1f\n");
}
// The same megabyte in ASCII: a million code units, past the retry length.
std::string registryWide() {
  return repeatedTo(kCommandOutput,
                    "| | +-o node@1f  <kind bus-node, id 0x1000001f, attached, bound, ready>\n");
}

// Message n of the diagnostic store: ten keys, two of them skipped by the renderer; 250
// messages render past the limit, so rendering stops at it.
vek::Message diagnosticMessage(std::int64_t n) {
  return {{"Time", std::to_string(1797954397 + n)},
          {"PID", std::to_string(100 + n % 900)},
          {"Sender", "diagwatch"},
          {"Host", "bench"},
          {"Level", "5"},
          {"Message", "event " + std::to_string(n) + ": " + std::string(120, 'm')},
          {"Subsystem", "example.diagnostics"},
          {"Category", "power"},
          {"Signature", std::string(60, 'g')},
          {"Result", n % 7 == 0 ? "failed" : "ok"}};
}

std::string utf8(std::u16string_view text) {
  return platform::encodeUtf8Lossy(platform::Text(text));
}

// Where a reported path lies in the tree: "~" is the bench home.
std::string reportedPath(std::u16string_view path) {
  std::string out = utf8(path);
  if (out.starts_with("~")) out = kBenchHome + out.substr(1);
  return out;
}

void writeScript(const std::string& path, const std::string& body) {
  writeFileEndingIn(path, "#!/bin/sh\n" + body, 10 + body.size(), 0755);
}

CommandRun runOf(const std::string& root, const logs::CommandSource& command,
                 const std::vector<std::u16string_view>& arguments) {
  CommandRun run{root + utf8(command.executable), {utf8(command.executable)}};
  for (std::u16string_view argument : arguments) run.argv.push_back(utf8(argument));
  return run;
}

}  // namespace

ReportFixture::ReportFixture() {
  root = dir_.path() + "/root";
  retryRoot = dir_.path() + "/retry-root";
  const auto start = std::chrono::steady_clock::now();
  makeFiles();
  makeCommands();
  defaultStore = root + "/var/log/vek";
  diagnosticStore = root + "/var/log/DiagnosticMessages";
  buildStore(defaultStore, kDefaultStoreMessages, systemMessage);
  buildStore(diagnosticStore, kDiagnosticMessages, diagnosticMessage);
  // The retry root holds its own scripts and shares everything else: the folders of the log
  // files and stores, and the home.
  for (const char* shared : {"var", "Library", "home"}) {
    std::filesystem::create_directory_symlink(root + "/" + shared, retryRoot + "/" + shared);
  }
  std::fprintf(stderr, "built the fixture in %s in %.1f s\n", dir_.path().c_str(),
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void ReportFixture::addLogFile(const std::string& reported, std::uint32_t maxSize) {
  const std::string host = root + reported;
  writeFileEndingIn(host, mixedLines(kRealTail), kLogFileSize);
  tails.push_back({host, kLogFileSize - maxSize, maxSize});
  limitBytes += maxSize;
}

void ReportFixture::makeFiles() {
  for (const logs::CatalogueEntry& entry : logs::sourceCatalogue()) {
    if (const auto* file = std::get_if<logs::LogFileSource>(&entry)) {
      addLogFile(reportedPath(file->path), file->maxSize);
    } else if (const auto* panics = std::get_if<logs::PanicReportsSource>(&entry)) {
      // The reporter reads them in the order the directory lists them; the floor reads the
      // same set, so their order does not matter to it.
      for (int n = 0; n < kPanicReports; ++n) {
        addLogFile(reportedPath(panics->directory) + "Kernel-2026-12-" + std::to_string(n) + "." +
                       utf8(panics->extension),
                   panics->maxSize);
      }
    } else if (const auto* store = std::get_if<logs::SystemLogSource>(&entry)) {
      limitBytes += store->maxSize;
    } else if (std::holds_alternative<logs::DiagnosticMessagesSource>(entry)) {
      limitBytes += 65536;
    } else if (const auto* command = std::get_if<logs::CommandSource>(&entry)) {
      limitBytes += command->maxSize;
    }
  }
}

std::string ReportFixture::writeOutput(const std::string& name, const std::string& bytes) {
  const std::string path = dir_.path() + "/outputs/" + name;
  writeFileEndingIn(path, bytes, bytes.size());
  return path;
}

void ReportFixture::makeCommands() {
  const std::string firmware = writeOutput("firmware", firmwareVariables());
  const std::string power = writeOutput("power", powerLog());
  const std::string tree = writeOutput("registry-tree", registryTree());
  const std::string wide = writeOutput("registry-wide", registryWide());
  for (const logs::CatalogueEntry& entry : logs::sourceCatalogue()) {
    if (const auto* command = std::get_if<logs::CommandSource>(&entry)) {
      const std::string output = utf8(command->executable).ends_with("nvram") ? firmware : power;
      for (const std::string& where : {root, retryRoot}) {
        writeScript(where + utf8(command->executable), "exec /bin/cat '" + output + "'\n");
      }
      for (int runs : {1, 2})
        commandRuns[runs].push_back(runOf(root, *command, command->arguments));
    } else if (const auto* retried = std::get_if<logs::RetriedCommandSource>(&entry)) {
      const logs::CommandSource& first = retried->first;
      if (retried->retryFromLength != kRetryFromLength) throw std::logic_error("retry length");
      writeScript(root + utf8(first.executable), "exec /bin/cat '" + tree + "'\n");
      writeScript(retryRoot + utf8(first.executable),
                  "if [ \"$1\" = '" + utf8(first.arguments.front()) + "' ]; then exec /bin/cat '" +
                      wide + "'; fi\nexec /bin/cat '" + tree + "'\n");
      commandRuns[1].push_back(runOf(root, first, first.arguments));
      commandRuns[2].push_back(runOf(retryRoot, first, first.arguments));
      commandRuns[2].push_back(runOf(retryRoot, first, retried->retryArguments));
    }
  }
}

}  // namespace qzbench
