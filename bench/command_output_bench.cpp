// Capturing a command's output: the launcher and the whole collector against a plain read()
// loop of the same pipe into a fixed buffer, the most any capture can do. The command is this
// very program started with "--emit N", which writes N bytes of log-like lines in 1 MiB writes.
// Peak memory, as a multiple of the output size, comes two ways: the most heap bytes live at
// once during one run (a counting operator new; the captured bytes themselves live in a mapping
// of their own, which it does not see), and the resident high-water mark, which counts all.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/system/posix_process_launcher.h"
#include "base/system/system.h"
#include "base/text/utf8.h"
#include "bench/support/process_memory.h"
#include "collectors/command_output.h"

extern char** environ;

namespace {

// ---- counting allocator -------------------------------------------------------------------

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// Each block carries its size in front, so that every form of delete can count it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* countedAllocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t live = liveBytes.fetch_add(size) + size;
  std::size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void countedFree(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  liveBytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

// ---- the command ----------------------------------------------------------------------------

constexpr std::size_t kOutputSize = 256u * 1024 * 1024;
constexpr std::size_t kWriteSize = 1024 * 1024;
constexpr const char* kLine =
    "2026-12-22 15:46:37\tkernel[0]: usb 1-1: new high-speed USB device number 2\n";

int emit(std::size_t size) {
  std::string block;
  while (block.size() < kWriteSize) block += kLine;
  block.resize(kWriteSize);
  for (std::size_t written = 0; written < size;) {
    const std::size_t want = std::min(kWriteSize, size - written);
    const ssize_t got = write(STDOUT_FILENO, block.data(), want);
    if (got < 0) return 1;
    written += static_cast<std::size_t>(got);
  }
  return 0;
}

std::string selfPath() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  path.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return path;
}

std::vector<std::string> emitArguments(std::size_t size) {
  return {"--emit", std::to_string(size)};
}

// ---- measurements ---------------------------------------------------------------------------

// Peak heap bytes (counted by operator new) and peak resident bytes (VmHWM, reset through
// clear_refs) of one run, above what was there before it.
class PeakMemory {
 public:
  PeakMemory() : heapBefore_(liveBytes.load()) {
    qzbench::resetResidentHighWaterMark();
    residentBefore_ = qzbench::statusBytes("VmRSS:");
    peakBytes.store(heapBefore_);
  }
  void finish(std::size_t outputSize) {
    const auto size = static_cast<double>(outputSize);
    heap = std::max(heap, static_cast<double>(peakBytes.load() - heapBefore_) / size);
    resident = std::max(
        resident, static_cast<double>(qzbench::statusBytes("VmHWM:") - residentBefore_) / size);
  }
  double heap = 0;
  double resident = 0;

 private:
  std::size_t heapBefore_;
  std::size_t residentBefore_ = 0;
};

void reportPeaks(benchmark::State& state, double heap, double resident, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["heap_x"] = heap;
  state.counters["rss_x"] = resident;
}

// The baseline: the same command on a plain pipe, read into one fixed buffer and dropped.
std::size_t plainPipeRead(const std::string& executable, std::size_t size, int pipeSize,
                          std::vector<char>& buffer) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  if (pipeSize > 0) fcntl(fds[0], F_SETPIPE_SZ, pipeSize);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<std::string> arguments = emitArguments(size);
  std::vector<char*> argv = {const_cast<char*>(executable.c_str()), arguments[0].data(),
                             arguments[1].data(), nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::size_t total = 0;
  if (error == 0) {
    for (;;) {
      const ssize_t got = read(fds[0], buffer.data(), buffer.size());
      if (got > 0) {
        total += static_cast<std::size_t>(got);
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  return total;
}

// Arguments: output size, pipe size (0: the system's default).
void BM_PlainPipeRead(benchmark::State& state) {
  const std::string self = selfPath();
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<char> buffer(kWriteSize);
  while (state.KeepRunning()) {
    if (plainPipeRead(self, size, static_cast<int>(state.range(1)), buffer) != size) {
      state.SkipWithError("short read");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Argument: output size.
void BM_LauncherCapture(benchmark::State& state) {
  const std::string self = selfPath();
  const auto size = static_cast<std::size_t>(state.range(0));
  platform::PosixProcessLauncher launcher("/");
  double heap = 0;
  double resident = 0;
  double block = 0;
  while (state.KeepRunning()) {
    PeakMemory memory;
    std::optional<platform::CapturedRun> run =
        launcher.runCapturingOutput(self, emitArguments(size));
    if (!run || run->standardOutput.size() != size) state.SkipWithError("short capture");
    memory.finish(size);
    if (run) {
      block = static_cast<double>(run->standardOutput.capacity()) / static_cast<double>(size);
    }
    heap = std::max(heap, memory.heap);
    resident = std::max(resident, memory.resident);
    benchmark::DoNotOptimize(run);
  }
  reportPeaks(state, heap, resident, size);
  // The size of the output's block, which the heap count does not see: a large block is a
  // mapping, of which only the pages written to are resident.
  state.counters["block_x"] = block;
}

// The whole collector: capture, strict UTF-8 decoding, the limit, the tabs, the item.
// Arguments: output size, maxSize.
void BM_CommandOutputItem(benchmark::State& state) {
  const platform::Text self = platform::textFromAscii(selfPath());
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<platform::Text> arguments;
  for (const std::string& argument : emitArguments(size)) {
    arguments.push_back(platform::textFromAscii(argument));
  }
  const std::unique_ptr<platform::System> system = platform::makePosixSystem("/");
  const auto maxSize = static_cast<std::uint64_t>(state.range(1));
  double heap = 0;
  double resident = 0;
  while (state.KeepRunning()) {
    PeakMemory memory;
    std::optional<logs::LogItem> item =
        logs::commandOutputItem(*system, self, arguments, u"ioreg_output_description", maxSize);
    if (!item) state.SkipWithError("no item");
    memory.finish(size);
    heap = std::max(heap, memory.heap);
    resident = std::max(resident, memory.resident);
    benchmark::DoNotOptimize(item);
  }
  reportPeaks(state, heap, resident, size);
}

// A command's output far larger than any limit, with the catalogue's limit: the bounded tail
// keeps the process's peak flat whatever the output's size. Reports the resident high-water
// mark of the whole process during the run (peak_rss_mib), absolute, not above a baseline.
// Arguments: output size, maxSize.
void BM_CommandOutputItemPeak(benchmark::State& state) {
  const platform::Text self = platform::textFromAscii(selfPath());
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<platform::Text> arguments;
  for (const std::string& argument : emitArguments(size)) {
    arguments.push_back(platform::textFromAscii(argument));
  }
  const std::unique_ptr<platform::System> system = platform::makePosixSystem("/");
  const auto maxSize = static_cast<std::uint64_t>(state.range(1));
  std::size_t peak = 0;
  while (state.KeepRunning()) {
    qzbench::resetResidentHighWaterMark();
    std::optional<logs::LogItem> item =
        logs::commandOutputItem(*system, self, arguments, u"nvram_output_description", maxSize);
    if (!item) state.SkipWithError("no item");
    peak = std::max(peak, qzbench::statusBytes("VmHWM:"));
    benchmark::DoNotOptimize(item);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["peak_rss_mib"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

// The children of this process's threads, from /proc.
std::vector<pid_t> childProcesses() {
  std::vector<pid_t> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (pid_t pid = 0; list >> pid;) children.push_back(pid);
  }
  return children;
}

// A command that never ends (yes) with the catalogue's limit: the resident size after one
// second of draining and after several more (rss_growth_mib, their difference), then the
// command is killed and the item is nothing. Argument: seconds to drain.
void BM_CommandOutputItemEndless(benchmark::State& state) {
  const std::unique_ptr<platform::System> system = platform::makePosixSystem("/");
  double early = 0;
  double late = 0;
  while (state.KeepRunning()) {
    std::optional<logs::LogItem> item;
    std::thread drain([&] {
      item =
          logs::commandOutputItem(*system, u"/usr/bin/yes", {}, u"nvram_output_description", 65536);
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    early = static_cast<double>(qzbench::statusBytes("VmRSS:")) / (1024.0 * 1024.0);
    std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
    late = static_cast<double>(qzbench::statusBytes("VmRSS:")) / (1024.0 * 1024.0);
    for (const pid_t child : childProcesses()) kill(child, SIGKILL);
    drain.join();
    if (item) state.SkipWithError("a killed command gave an item");
  }
  state.counters["rss_after_1s_mib"] = early;
  state.counters["rss_growth_mib"] = late - early;
}

BENCHMARK(BM_PlainPipeRead)
    ->Args({std::int64_t{2} << 30, 1 << 20})
    ->Name("BM_PlainPipeRead2GiB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_CommandOutputItemPeak)
    ->Args({std::int64_t{2} << 30, 65536})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_CommandOutputItemEndless)->Arg(4)->Unit(benchmark::kSecond)->Iterations(1);

// 256 MiB exactly, and just past it, where the mapping has doubled once more.
constexpr std::int64_t kSizes[] = {kOutputSize, kOutputSize + 4096};

BENCHMARK(BM_PlainPipeRead)
    ->ArgsProduct({{kSizes[0], kSizes[1]}, {0, 1 << 20}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(BM_LauncherCapture)
    ->ArgsProduct({{kSizes[0], kSizes[1]}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(BM_CommandOutputItem)
    ->ArgsProduct({{kSizes[0]}, {65536, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

void* operator new(std::size_t size) { return countedAllocate(size); }
void* operator new[](std::size_t size) { return countedAllocate(size); }
void operator delete(void* pointer) noexcept { countedFree(pointer); }
void operator delete[](void* pointer) noexcept { countedFree(pointer); }
void operator delete(void* pointer, std::size_t /*size*/) noexcept { countedFree(pointer); }
void operator delete[](void* pointer, std::size_t /*size*/) noexcept { countedFree(pointer); }

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--emit") == 0) {
    return emit(std::strtoull(argv[2], nullptr, 10));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
