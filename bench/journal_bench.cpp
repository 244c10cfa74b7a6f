// The system log items read from a journal of 1 million entries (1% of them the kernel's),
// built once with systemd-journal-remote in a temporary directory, beside journalctl reading
// the same number of entries, newest first, from the same files: the all-messages item
// (limit 131072) against `journalctl -r -n N`, the kernel item (limit 32768) against
// `journalctl -r -n N -t kernel`, N being the lines the item holds. journalctl runs as a
// child process with its output to /dev/null; the run ends with the ratios item/journalctl.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collectors/system_log.h"
#include "platform/system/system.h"
#include "platform/vek/default_store.h"
#include "tests/support/journal_files.h"

extern char** environ;

namespace {

constexpr std::int64_t kEntries = 1'000'000;
constexpr std::uint64_t kFirstRealtime = 1797954397'000000;  // 2026-12-22 15:46:37 UTC
constexpr std::uint64_t kMicrosecondsApart = 20'000;         // 50 entries a second
constexpr const char* kJournalctl = "/usr/bin/journalctl";

const char* const kUnits[] = {"cron",   "sshd",           "dbus",   "systemd-logind", "rsyslog",
                              "chrony", "NetworkManager", "polkit", "udisksd"};

std::string scratchDirectory() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "journalbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return path;
}

// Entry n, with the fields the journal daemon gives a syslog or a kernel message.
void appendEntry(std::int64_t n, std::string& out) {
  const bool kernel = n % 100 == 0;
  const std::uint64_t realtime =
      kFirstRealtime + static_cast<std::uint64_t>(n) * kMicrosecondsApart;
  std::vector<std::pair<std::string, std::string>> fields = {
      {"_MACHINE_ID", "5c1e0f3a9d2b4e7f8a6c1d0e9f8a7b6c"},
      {"_HOSTNAME", "bench-host"},
      {"PRIORITY", kernel ? "6" : "5"},
  };
  if (kernel) {
    fields.insert(fields.end(), {{"_TRANSPORT", "kernel"},
                                 {"SYSLOG_FACILITY", "0"},
                                 {"SYSLOG_IDENTIFIER", "kernel"},
                                 {"_SOURCE_MONOTONIC_TIMESTAMP", std::to_string(n * 20000)},
                                 {"MESSAGE", "ACPI: CPU" + std::to_string(n % 16) +
                                                 " (power states: C1[C1] C2[C2]) enabled"}});
  } else {
    const std::string unit = kUnits[n % 9];
    const std::string pid = std::to_string(100 + n % 900);
    fields.insert(fields.end(), {{"_TRANSPORT", "syslog"},
                                 {"SYSLOG_FACILITY", "3"},
                                 {"SYSLOG_IDENTIFIER", unit},
                                 {"SYSLOG_PID", pid},
                                 {"_PID", pid},
                                 {"_UID", "0"},
                                 {"_GID", "0"},
                                 {"_COMM", unit},
                                 {"_EXE", "/usr/sbin/" + unit},
                                 {"_CMDLINE", "/usr/sbin/" + unit + " --foreground"},
                                 {"_SYSTEMD_UNIT", unit + ".service"},
                                 {"_SYSTEMD_CGROUP", "/system.slice/" + unit + ".service"},
                                 {"_SOURCE_REALTIME_TIMESTAMP", std::to_string(realtime - 3)},
                                 {"MESSAGE", "request " + std::to_string(n) + " handled in " +
                                                 std::to_string(n % 97) + " ms"}});
  }
  out += qztest::exportText({{realtime, fields}});
}

// The journal directory, built on first use and kept for the whole run.
const std::string& journalDirectory() {
  static const std::string directory = [] {
    const std::string dir = scratchDirectory() + "/journal";
    std::filesystem::create_directories(dir);
    const std::string exportFile = scratchDirectory() + "/entries.export";
    const auto start = std::chrono::steady_clock::now();
    {
      std::ofstream out(exportFile, std::ios::binary);
      std::string chunk;
      for (std::int64_t n = 0; n < kEntries; ++n) {
        appendEntry(n, chunk);
        if (chunk.size() > (1 << 20)) {
          out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
          chunk.clear();
        }
      }
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    const std::string problem = qztest::convertExportFile(exportFile, dir + "/system.journal");
    if (!problem.empty()) {
      std::fprintf(stderr, "cannot build the journal: %s\n", problem.c_str());
      std::abort();
    }
    std::filesystem::remove(exportFile);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uintmax_t bytes = 0;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      bytes += entry.file_size();
      ++files;
    }
    std::fprintf(stderr, "built a journal of %lld entries (%d files, %.0f MB) in %.1f s\n",
                 static_cast<long long>(kEntries), files, bytes / 1e6, seconds);
    return dir;
  }();
  return directory;
}

struct Timing {
  double seconds = 0;
  std::size_t lines = 0;
};

// Seconds per iteration and lines read, by name.
std::map<std::string, Timing>& timings() {
  static std::map<std::string, Timing> table;
  return table;
}

std::size_t lineCount(const logs::LogItem& item) {
  const logs::Text& text = *item.find(u"contents")->text();
  return text.empty() ? 0
                      : static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')) + 1;
}

template <typename Collect>
void runCollector(benchmark::State& state, const std::string& name, Collect collect) {
  vek::ScopedDefaultJournal store(journalDirectory());
  const std::unique_ptr<platform::System> system = platform::makePosixSystem();
  std::size_t lines = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    std::optional<logs::LogItem> item = collect(*system);
    lines = lineCount(*item);
    benchmark::DoNotOptimize(item);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timings()[name] = {seconds / static_cast<double>(state.iterations()), lines};
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_AllMessagesItem(benchmark::State& state) {
  runCollector(state, "all messages", [](const platform::System& system) {
    return logs::vekMessagesItem(system, 131072);
  });
}

void BM_KernelItem(benchmark::State& state) {
  runCollector(state, "kernel", [](const platform::System& system) {
    return logs::kernelMessagesItem(system, 32768);
  });
}

// journalctl reading `count` entries, newest first, of the kernel's alone or of all.
void spawnJournalctl(benchmark::State& state, const std::string& count, bool kernelOnly) {
  const std::string directory = journalDirectory();
  std::vector<std::string> arguments = {kJournalctl, "--no-pager",  "-r",     "-n",
                                        count,       "--directory", directory};
  if (kernelOnly) arguments.insert(arguments.end(), {"-t", "kernel"});
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    pid_t child = 0;
    if (posix_spawn(&child, kJournalctl, &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start journalctl");
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("journalctl failed");
      break;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  timings()["journalctl -n " + count + (kernelOnly ? " -t kernel" : "")] = {
      seconds / static_cast<double>(state.iterations()), std::stoul(count)};
}

// journalctl reading as many entries as the item of `name` shows (without the "..." line).
void runJournalctl(benchmark::State& state, const std::string& name, bool kernelOnly) {
  const auto item = timings().find(name);
  if (item == timings().end()) {
    state.SkipWithError("the item's benchmark must run first");
    return;
  }
  const std::size_t lines = item->second.lines - 1;
  spawnJournalctl(state, std::to_string(lines), kernelOnly);
  timings()["journalctl " + name] =
      timings()["journalctl -n " + std::to_string(lines) + (kernelOnly ? " -t kernel" : "")];
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_JournalctlAll(benchmark::State& state) { runJournalctl(state, "all messages", false); }
void BM_JournalctlKernel(benchmark::State& state) { runJournalctl(state, "kernel", true); }
// What a run of journalctl costs before it reads much: starting, opening the files.
void BM_JournalctlOneEntry(benchmark::State& state) { spawnJournalctl(state, "1", false); }

// In this order: each journalctl run reads the line count its item found.
BENCHMARK(BM_AllMessagesItem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalctlAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KernelItem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalctlKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalctlOneEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (qztest::journalRemotePath().empty()) {
    std::fprintf(stderr, "%s\n", qztest::journalRemoteMissing().c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  for (const char* name : {"all messages", "kernel"}) {
    const auto item = timings().find(name);
    const auto baseline = timings().find(std::string("journalctl ") + name);
    if (item == timings().end() || baseline == timings().end()) continue;
    std::fprintf(stderr, "%s item against journalctl reading %zu entries: %.2f times the time\n",
                 name, baseline->second.lines, item->second.seconds / baseline->second.seconds);
  }
  if (const auto one = timings().find("journalctl -n 1"); one != timings().end()) {
    std::fprintf(stderr,
                 "journalctl reading 1 entry (its start and the opening of the files): "
                 "%.1f ms\n",
                 one->second.seconds * 1e3);
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(scratchDirectory());
  return 0;
}
