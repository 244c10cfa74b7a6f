// The system log items read from a journal of 1 million entries (1% of them the kernel's),
// built with systemd-journal-remote, beside journalctl reading the same number of entries,
// newest first, from the same files: the all-messages item (limit 131072) against
// `journalctl -r -n N`, the kernel item (limit 32768) against `journalctl -r -n N -t kernel`,
// N being the lines the item holds. journalctl runs as a child process with its output to
// /dev/null. Then the two items as a process of their own on the 1-million journal and on
// one of 10 million: time and peak memory, which should not grow with the journal. The run
// ends with the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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
#include <optional>
#include <string>
#include <vector>

#include "base/system/system.h"
#include "bench/support/journal_fixture.h"
#include "bench/support/quiet_runs.h"
#include "collectors/system_log.h"
#include "platform/vek/default_store.h"
#include "tests/support/journal_files.h"

extern char** environ;

namespace {

// The journals: 1 million entries, and 10 million for the run that compares what the items
// cost on a journal ten times the size. QZ_JOURNAL_BENCH_SCALE=K divides both by K, where
// building 10 million entries takes too long.
constexpr std::int64_t kSmallEntries = 1'000'000;
constexpr std::int64_t kLargeEntries = 10'000'000;
constexpr const char* kJournalctl = "/usr/bin/journalctl";

std::int64_t scaled(std::int64_t entries) {
  const char* scale = std::getenv("QZ_JOURNAL_BENCH_SCALE");
  const long long by = scale != nullptr ? std::atoll(scale) : 1;
  return by > 1 ? entries / by : entries;
}

// Where the journals are built: QZ_JOURNAL_BENCH_DIR, kept for later runs (a journal of 10
// million entries takes minutes to build), or else a directory removed at the end.
const std::string& journalHome() {
  static const std::string path = [] {
    if (const char* kept = std::getenv("QZ_JOURNAL_BENCH_DIR"); kept != nullptr && *kept != 0) {
      return std::string(kept);
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "journalbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return path;
}

bool journalHomeIsKept() { return std::getenv("QZ_JOURNAL_BENCH_DIR") != nullptr; }

// The journal of so many entries, built on first use.
std::string journalOf(std::int64_t entries) {
  const std::string directory = journalHome() + "/entries-" + std::to_string(entries);
  qzbench::buildBenchJournal(directory, entries);
  return directory;
}

const std::string& journalDirectory() {
  static const std::string directory = journalOf(scaled(kSmallEntries));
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

// Peak resident memory of a whole run, in KiB, by name.
std::map<std::string, long>& peaks() {
  static std::map<std::string, long> table;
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
  if (const std::optional<double> seconds =
          qzbench::secondsPerQuietRun(state, std::move(arguments), "journalctl")) {
    timings()["journalctl -n " + count + (kernelOnly ? " -t kernel" : "")] = {*seconds,
                                                                              std::stoul(count)};
  }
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

// The two system log items as a process of their own on the journal of `entries` entries:
// the wall time of a run, and the peak resident memory the process reports of itself.
void runItemsProcess(benchmark::State& state, std::int64_t entries) {
  const std::string directory = journalOf(entries);
  const std::string program = std::string(QZ_BINARY_DIR) + "/bin/journal_items_run";
  const std::string output = journalHome() + "/items-run.out";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(directory.c_str()),
                  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<long> peaksKib;
  std::vector<double> seconds;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start journal_items_run");
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    long all = 0, kernel = 0, kib = 0;
    std::ifstream(output) >> all >> kernel >> kib;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || all == 0 || kernel == 0) {
      state.SkipWithError("journal_items_run failed");
      break;
    }
    peaksKib.push_back(kib);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (seconds.empty()) return;
  std::sort(seconds.begin(), seconds.end());
  std::sort(peaksKib.begin(), peaksKib.end());
  const qzbench::JournalSize size = qzbench::journalSize(directory);
  const std::string name = "items process " + std::to_string(entries);
  timings()[name] = {seconds[seconds.size() / 2], static_cast<std::size_t>(size.files)};
  peaks()[name] = peaksKib[peaksKib.size() / 2];
  state.counters["files"] = size.files;
  state.counters["peak_kib"] = static_cast<double>(peaks()[name]);
}

void BM_ItemsProcessSmallJournal(benchmark::State& state) {
  runItemsProcess(state, scaled(kSmallEntries));
}
void BM_ItemsProcessLargeJournal(benchmark::State& state) {
  runItemsProcess(state, scaled(kLargeEntries));
}

// In this order: each journalctl run reads the line count its item found.
BENCHMARK(BM_AllMessagesItem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalctlAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KernelItem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalctlKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalctlOneEntry)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemsProcessSmallJournal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(21);
BENCHMARK(BM_ItemsProcessLargeJournal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(21);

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
  const std::string small = "items process " + std::to_string(scaled(kSmallEntries));
  const std::string large = "items process " + std::to_string(scaled(kLargeEntries));
  if (timings().contains(small) && timings().contains(large)) {
    std::fprintf(stderr,
                 "the two items as a process, %lld entries (%zu files) against %lld (%zu files): "
                 "%.2f times the time (%.1f ms against %.1f ms), %.2f times the peak memory "
                 "(%ld KiB against %ld KiB)\n",
                 static_cast<long long>(scaled(kLargeEntries)), timings()[large].lines,
                 static_cast<long long>(scaled(kSmallEntries)), timings()[small].lines,
                 timings()[large].seconds / timings()[small].seconds,
                 timings()[large].seconds * 1e3, timings()[small].seconds * 1e3,
                 static_cast<double>(peaks()[large]) / static_cast<double>(peaks()[small]),
                 peaks()[large], peaks()[small]);
  }
  benchmark::Shutdown();
  if (!journalHomeIsKept()) std::filesystem::remove_all(journalHome());
  return 0;
}
