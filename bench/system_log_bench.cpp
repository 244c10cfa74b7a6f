// The system log collector over stores of 10 thousand, 1 million and 10 million messages:
// the all-messages item (limit 131072) and the kernel item (limit 32768; the kernel sends 1%
// of the messages). A backward search reads only what the limit needs, so the time should
// stay flat as the store grows; the run ends with the ratios 10M/10k. Also the append rate of
// vek-log reading standard input, beside appendMessages called directly as its baseline.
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

#include "base/system/system.h"
#include "bench/support/process_memory.h"
#include "bench/support/scratch_directory.h"
#include "bench/support/system_messages.h"
#include "collectors/system_log.h"
#include "platform/vek/default_store.h"
#include "platform/vek/field_text.h"
#include "platform/vek/store_writer.h"

extern char** environ;

namespace {

constexpr std::int64_t kSizes[] = {10'000, 1'000'000, 10'000'000};
constexpr std::size_t kStdinMessages = 500'000;

const std::string& scratchDirectory() {
  static const qzbench::ScratchDirectory directory("vekbench");
  return directory.path();
}

std::vector<vek::Message> messagesFrom(std::int64_t first, std::int64_t count) {
  std::vector<vek::Message> messages;
  messages.reserve(static_cast<std::size_t>(count));
  for (std::int64_t n = first; n < first + count; ++n) {
    messages.push_back(qzbench::systemMessage(n));
  }
  return messages;
}

// The store of `size` messages, built on first use and kept for the whole run.
const std::string& storeOf(std::int64_t size) {
  static std::map<std::int64_t, std::string> stores;
  auto found = stores.find(size);
  if (found != stores.end()) return found->second;
  const std::string directory = scratchDirectory() + "/store-" + std::to_string(size);
  const auto start = std::chrono::steady_clock::now();
  qzbench::buildStore(directory, size, qzbench::systemMessage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "built a store of %lld messages (%.0f MB) in %.1f s\n",
               static_cast<long long>(size),
               std::filesystem::file_size(directory + "/messages") / 1e6, seconds);
  return stores.emplace(size, directory).first->second;
}

// Seconds per iteration by benchmark and store size, for the ratios printed at the end.
std::map<std::string, std::map<std::int64_t, double>>& timings() {
  static std::map<std::string, std::map<std::int64_t, double>> table;
  return table;
}

template <typename Collect>
void runCollector(benchmark::State& state, const char* name, Collect collect) {
  const std::int64_t size = state.range(0);
  vek::ScopedDefaultStore store(storeOf(size));
  const std::unique_ptr<platform::System> system = platform::makePosixSystem();
  std::size_t length = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    std::optional<logs::LogItem> item = collect(*system);
    length = item->find(u"contents")->text()->size();
    benchmark::DoNotOptimize(item);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timings()[name][size] = seconds / static_cast<double>(state.iterations());
  state.counters["contents"] = static_cast<double>(length);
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

// Twenty messages of `megabytes` MiB each, newest last; built on first use of each size.
constexpr std::size_t kLargeMessages = 20;

const std::string& largeMessageStore(std::size_t megabytes) {
  static std::map<std::size_t, std::string> stores;
  if (const auto found = stores.find(megabytes); found != stores.end()) return found->second;
  const std::string path = scratchDirectory() + "/large-messages-" + std::to_string(megabytes);
  for (std::size_t n = 0; n < kLargeMessages; ++n) {
    std::string text(megabytes << 20, static_cast<char>('a' + n % 26));
    for (std::size_t at = 99; at < text.size(); at += 100) text[at] = '\n';
    const std::vector<vek::Message> message = {{{"Sender", "vekd"},
                                                {"PID", std::to_string(100 + n)},
                                                {"Message", std::move(text)},
                                                {"Time", std::to_string(1797954397 + n)}}};
    if (const qz::Status appended = vek::appendMessages(path, message); !appended) {
      std::fprintf(stderr, "%s\n", appended.error().c_str());
    }
  }
  return stores.emplace(megabytes, path).first->second;
}

// The all-messages item over messages each far longer than the limit: the first message
// reaches the limit, so the text is one line. The peak resident growth during the item
// (VmHWM after clear_refs, above what was resident before) is given as a multiple of one
// message's bytes (peak_x_message) and of the item's text in memory (peak_x_text, two bytes
// a code unit); the bound to keep is the text plus one message (text_plus_message_x_text).
void BM_LargeMessagesItemPeak(benchmark::State& state) {
  const auto megabytes = static_cast<std::size_t>(state.range(0));
  vek::ScopedDefaultStore store(largeMessageStore(megabytes));
  const std::unique_ptr<platform::System> system = platform::makePosixSystem();
  const double messageBytes = static_cast<double>(megabytes << 20);
  double peak = 0;
  double textBytes = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    qzbench::resetResidentHighWaterMark();
    const std::size_t before = qzbench::statusBytes("VmRSS:");
    std::optional<logs::LogItem> item = logs::vekMessagesItem(*system, 131072);
    peak = std::max(peak, static_cast<double>(qzbench::statusBytes("VmHWM:") - before));
    textBytes = 2.0 * static_cast<double>(item->find(u"contents")->text()->size());
    benchmark::DoNotOptimize(item);
  }
  state.counters["peak_mib"] = peak / (1024.0 * 1024.0);
  state.counters["peak_x_message"] = peak / messageBytes;
  state.counters["peak_x_text"] = peak / textBytes;
  state.counters["text_plus_message_x_text"] = (textBytes + messageBytes) / textBytes;
}

const std::string& stdinInput() {
  static const std::string path = [] {
    const std::string file = scratchDirectory() + "/stdin-input";
    std::ofstream out(file, std::ios::binary);
    for (const vek::Message& message : messagesFrom(0, kStdinMessages)) {
      out << vek::formatMessageLine(message) << '\n';
    }
    return file;
  }();
  return path;
}

void freshDirectory(const std::string& directory) {
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
}

void BM_VekLogStdin(benchmark::State& state) {
  const std::string input = stdinInput();
  const std::string directory = scratchDirectory() + "/vek-log-target";
  const std::string tool = std::string(QZ_BINARY_DIR) + "/bin/vek-log";
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    state.PauseTiming();
    freshDirectory(directory);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    const char* argv[] = {tool.c_str(), "-d", directory.c_str(), "--stdin", nullptr};
    state.ResumeTiming();
    pid_t child = 0;
    if (posix_spawn(&child, tool.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) !=
        0) {
      state.SkipWithError("cannot start vek-log");
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("vek-log failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kStdinMessages));
}

// The baseline: the same messages appended in-process in batches like vek-log's.
void BM_AppendMessagesDirect(benchmark::State& state) {
  const std::vector<vek::Message> messages = messagesFrom(0, kStdinMessages);
  const std::string directory = scratchDirectory() + "/direct-target";
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    state.PauseTiming();
    freshDirectory(directory);
    state.ResumeTiming();
    for (std::size_t at = 0; at < messages.size(); at += 10000) {
      const std::vector<vek::Message> batch(
          messages.begin() + static_cast<std::ptrdiff_t>(at),
          messages.begin() + static_cast<std::ptrdiff_t>(at + 10000));
      if (!vek::appendMessages(directory, batch)) state.SkipWithError("append failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kStdinMessages));
}

void storeSizes(benchmark::internal::Benchmark* benchmark) {
  for (std::int64_t size : kSizes) benchmark->Arg(size);
  benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AllMessagesItem)->Apply(storeSizes);
BENCHMARK(BM_KernelItem)->Apply(storeSizes);
BENCHMARK(BM_LargeMessagesItemPeak)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VekLogStdin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AppendMessagesDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // Each larger store against the smallest, which is the baseline.
  for (const auto& [name, bySize] : timings()) {
    const auto baseline = bySize.find(kSizes[0]);
    if (baseline == bySize.end()) continue;
    for (const auto& [size, seconds] : bySize) {
      if (size == baseline->first) continue;
      std::fprintf(stderr, "%s item, store of %lld against %lld messages: %.2f times the time\n",
                   name.c_str(), static_cast<long long>(size),
                   static_cast<long long>(baseline->first), seconds / baseline->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
