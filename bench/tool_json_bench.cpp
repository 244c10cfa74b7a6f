// vek-query printing every message as JSON (`vek-query -o json -n 0`) over a native store of
// 1 million messages, against journalctl printing the same messages as JSON
// (`journalctl -o json -n all`) from a journal built with systemd-journal-remote, and
// vek-query reading that journal too (`--journal-dir`). Each program runs as a child with its
// output to /dev/null; the run ends with the ratios to journalctl.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/quiet_runs.h"
#include "bench/support/scratch_directory.h"
#include "platform/vek/store_writer.h"
#include "tests/support/journal_files.h"

// Times three child command lines over two on-disk stores holding the same synthetic messages.
// journalFields generates each message and nativeMessage renames its values, so both stores derive
// from one source. nativeStore and journalDirectory each build their store on the first call and
// return the same path afterwards, so a benchmark left out by a filter costs no build. runProgram
// leaves each result in secondsByName, which main reads once the benchmarks have finished.
extern char** environ;

namespace {

constexpr std::int64_t kMessages = 1'000'000;
constexpr std::int64_t kFirstSecond = 1797954397;    // 2026-12-22 15:46:37 UTC
// With a million messages this spreads the store over 20,000 seconds, a little over five and a
// half hours.
constexpr std::int64_t kMicrosecondsApart = 20'000;  // 50 messages a second
constexpr const char* kJournalctl = "/usr/bin/journalctl";

const char* const kSenders[] = {"cron",   "sshd",           "dbus",   "systemd-logind", "rsyslog",
                                "chrony", "NetworkManager", "polkit", "udisksd"};

const qzbench::ScratchDirectory& scratch() {
  static const qzbench::ScratchDirectory directory("tooljsonbench");
  return directory;
}

// Message n as the journal keeps it: the journal field names and their values. The native
// store gets the same values under the keys the journal's fields are read as.
std::vector<std::pair<std::string, std::string>> journalFields(std::int64_t n) {
  // The 9 is the length of kSenders and has to change with it. Message 1000 gets sender 1 (sshd),
  // PID 200, priority 3 and "handled in 30 ms".
  const std::string sender = kSenders[n % 9];
  const std::string pid = std::to_string(100 + n % 900);
  // nativeMessage picks these pairs by position, so a field added, removed or moved here must be
  // matched by the indexes there.
  return {{"_HOSTNAME", "bench-host"},
          {"PRIORITY", std::to_string(3 + n % 4)},
          {"SYSLOG_FACILITY", "3"},
          {"SYSLOG_IDENTIFIER", sender},
          {"_PID", pid},
          {"_UID", "0"},
          {"_GID", "0"},
          {"MESSAGE",
           "request " + std::to_string(n) + " handled in " + std::to_string(n % 97) + " ms"}};
}

vek::Message nativeMessage(std::int64_t n) {
  const auto fields = journalFields(n);
  // Split below into whole seconds and the nanoseconds left over: message 75 lies 1,500,000
  // microseconds in, giving kFirstSecond + 1 and 500000000.
  const std::int64_t micros = n * kMicrosecondsApart;
  return {{"Message", fields[7].second},
          {"Sender", fields[3].second},
          {"PID", fields[4].second},
          {"Time", std::to_string(kFirstSecond + micros / 1'000'000)},
          {"TimeNanoSec", std::to_string(micros % 1'000'000 * 1000)},
          {"Host", fields[0].second},
          {"Level", fields[1].second},
          {"UID", fields[5].second},
          {"GID", fields[6].second},
          {"Facility", fields[2].second}};
}

const std::string& nativeStore() {
  static const std::string directory = [] {
    const std::string dir = scratch().path() + "/native";
    std::vector<vek::Message> batch;
    for (std::int64_t n = 0; n < kMessages; ++n) {
      batch.push_back(nativeMessage(n));
      // The second condition writes out a last batch of fewer than 10,000 when kMessages is not a
      // multiple of that.
      if (batch.size() == 10000 || n + 1 == kMessages) {
        // A store missing messages would make the ratios compare unequal work, so the run stops
        // here.
        if (!vek::appendMessages(dir, batch)) std::abort();
        batch.clear();
      }
    }
    return dir;
  }();
  return directory;
}

const std::string& journalDirectory() {
  static const std::string directory = [] {
    const std::string dir = scratch().path() + "/journal";
    std::filesystem::create_directories(dir);
    const std::string exportFile = scratch().path() + "/messages.export";
    {
      // The enclosing block closes the stream, and so flushes it, before the conversion reads the
      // file.
      std::ofstream out(exportFile, std::ios::binary);
      std::string chunk;
      for (std::int64_t n = 0; n < kMessages; ++n) {
        // One count of microseconds since the epoch, the same instant that nativeMessage splits in
        // two: 1797954398500000 for message 75.
        const auto realtime =
            static_cast<std::uint64_t>(kFirstSecond * 1'000'000 + n * kMicrosecondsApart);
        chunk += qztest::exportText({{realtime, journalFields(n)}});
        // Text is gathered to just over 1 MiB per write; the last message flushes whatever
        // remains.
        if (chunk.size() > (1 << 20) || n + 1 == kMessages) {
          out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
          chunk.clear();
        }
      }
    }
    // An empty string means success; otherwise it holds the reason printed below.
    const std::string problem = qztest::convertExportFile(exportFile, dir + "/system.journal");
    if (!problem.empty()) {
      std::fprintf(stderr, "cannot build the journal: %s\n", problem.c_str());
      std::abort();
    }
    std::filesystem::remove(exportFile);
    return dir;
  }();
  return directory;
}

std::map<std::string, double>& secondsByName() {
  static std::map<std::string, double> table;
  return table;
}

// Runs the program once per iteration, its output to /dev/null.
void runProgram(benchmark::State& state, const std::string& name,
                std::vector<std::string> arguments) {
  // Without a result no entry is made, and main then skips the ratios that need it. A repeated
  // benchmark overwrites its entry, so the last repetition counts.
  if (const std::optional<double> seconds = qzbench::secondsPerQuietRun(state, arguments, name)) {
    secondsByName()[name] = *seconds;
  }
}

const std::string kVekQuery = std::string(QZ_BINARY_DIR) + "/bin/vek-query";

void BM_VekQueryJsonNative(benchmark::State& state) {
  // The store is built while this argument list is evaluated, before runProgram starts, which
  // keeps the build out of the measured time.
  runProgram(state, "vek-query native", {kVekQuery, "-d", nativeStore(), "-o", "json", "-n", "0"});
}

void BM_VekQueryJsonJournal(benchmark::State& state) {
  runProgram(state, "vek-query journal",
             {kVekQuery, "--journal-dir", journalDirectory(), "-o", "json", "-n", "0"});
}

void BM_JournalctlJson(benchmark::State& state) {
  runProgram(
      state, "journalctl",
      {kJournalctl, "--no-pager", "--directory", journalDirectory(), "-o", "json", "-n", "all"});
}

// Real time is used because the work happens in a child process, which this process's own CPU time
// would not show.
BENCHMARK(BM_VekQueryJsonNative)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VekQueryJsonJournal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_JournalctlJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Checked before any benchmark starts, so even a run filtered to the native store needs the
  // converter.
  if (qztest::journalRemotePath().empty()) {
    std::fprintf(stderr, "%s\n", qztest::journalRemoteMissing().c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  const auto baseline = secondsByName().find("journalctl");
  for (const char* name : {"vek-query native", "vek-query journal"}) {
    const auto run = secondsByName().find(name);
    // A filter or a failed run can leave either side without a time.
    if (run == secondsByName().end() || baseline == secondsByName().end()) continue;
    // Below 1 means vek-query was faster: 2 s against 4 s prints 0.50.
    std::fprintf(stderr, "%s against journalctl -o json -n all: %.2f times the time\n", name,
                 run->second / baseline->second);
  }
  benchmark::Shutdown();
  return 0;
}
