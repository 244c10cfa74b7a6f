// One whole update of the full catalogue on a large machine (bench/support/report_fixture.h),
// against the floor of reading the same bytes with nothing else done (bench/support/
// read_floor.h), measured in the same run. registry_runs:1 has the device registry print
// three-byte characters, under the retry length, so it runs once; registry_runs:2 has its
// first run print ASCII, so the retry runs too (4 MiB of output in all).
//
// The floor's store reads are as many bytes as one search of that store reads, taken from
// the process's read count, so they are the bytes of the records it examined. A second
// reference adds to the floor the writing of as much fresh memory as the report's texts take,
// which the report cannot do without and the floor, reading into one reused buffer, never
// pays. The parts (files, commands, each store) are timed the same way beside floors of their
// own, to show where the time goes.
//
// Peak memory: heap bytes live at once above those live before the update (a counting operator
// new), and resident bytes (VmHWM after clear_refs, one untimed update), each as a multiple of
// the budget: every limit of the catalogue counted one byte a unit, plus every run's output.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/system/system.h"
#include "base/text/utf8.h"
#include "bench/support/process_io.h"
#include "bench/support/process_memory.h"
#include "bench/support/read_floor.h"
#include "bench/support/report_fixture.h"
#include "collectors/command_output.h"
#include "collectors/diagnostic_messages.h"
#include "collectors/file_tail.h"
#include "collectors/system_log.h"
#include "host/redaction/report_redaction.h"
#include "platform/mobrey/mobrey_testing.h"
#include "platform/vek/default_store.h"
#include "platform/vek/store_format.h"
#include "reporter/catalogue.h"
#include "reporter/qz_logs_reporter.h"

namespace {

using qzbench::bytesReadSoFar;
using qzbench::CommandRun;
using qzbench::kCommandOutput;
using qzbench::kPanicReports;
using qzbench::kRetryFromLength;
using qzbench::StoreRead;
using qzbench::TailRead;

// ---- counting allocator ---------------------------------------------------------------------

// Plain counters: the benchmark runs on one thread, and an atomic add on every allocation
// would weigh on the timed update.
std::size_t liveBytes = 0;
std::size_t peakBytes = 0;
std::size_t allocations = 0;

// Each block carries its size in front, so that every form of delete can count it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* countedAllocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  liveBytes += size;
  peakBytes = std::max(peakBytes, liveBytes);
  ++allocations;
  return static_cast<char*>(block) + kHeader;
}

void countedFree(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  liveBytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

// ---- the machine ----------------------------------------------------------------------------

const qzbench::ReportFixture& fixture() {
  static const qzbench::ReportFixture instance;
  return instance;
}

// The systems and store seams the reporter runs on, and the floor's store reads, made once.
struct Machine {
  Machine()
      : defaultStore(fixture().defaultStore),
        diagnosticDirectory(platform::textFromAscii(fixture().diagnosticStore)),
        system(platform::makePosixSystem(fixture().root, qzbench::kBenchHome)),
        retrySystem(platform::makePosixSystem(fixture().retryRoot, qzbench::kBenchHome)) {
    qzbench::prepareFloorBuffer();
    // The bytes each store search reads, from one search of each.
    storeReads["all messages"] = {dataFileOf(fixture().defaultStore), bytesReadBy([&] {
                                    return logs::vekMessagesItem(*system, storeLimit(0));
                                  })};
    storeReads["kernel"] = {dataFileOf(fixture().defaultStore), bytesReadBy([&] {
                              return logs::kernelMessagesItem(*system, storeLimit(1));
                            })};
    storeReads["diagnostic"] = {dataFileOf(fixture().diagnosticStore),
                                bytesReadBy([&] { return logs::diagnosticMessagesItem(*system); })};
  }

  static std::string dataFileOf(const std::string& store) {
    return store + "/" + vek::format::kDataFileName;
  }
  // The limit of the first (0) or second (1) system log entry of the catalogue.
  static std::uint64_t storeLimit(int which) {
    for (const logs::CatalogueEntry& entry : logs::sourceCatalogue()) {
      if (const auto* store = std::get_if<logs::SystemLogSource>(&entry)) {
        if (which-- == 0) return store->maxSize;
      }
    }
    throw std::logic_error("no such store entry");
  }
  template <typename Collect>
  static std::uint64_t bytesReadBy(Collect collect) {
    const std::uint64_t before = bytesReadSoFar();
    if (!collect()) throw std::runtime_error("a store gave no item");
    return bytesReadSoFar() - before;
  }

  vek::ScopedDefaultStore defaultStore;
  mobrey::testing::ScopedDiagnosticMessagesDirectory diagnosticDirectory;
  std::unique_ptr<platform::System> system;
  std::unique_ptr<platform::System> retrySystem;
  std::map<std::string, StoreRead> storeReads;
};

const Machine& machine() {
  static const Machine instance;
  return instance;
}

// ---- the floor over the machine -------------------------------------------------------------

std::uint64_t floorFiles() { return qzbench::floorFiles(fixture().tails); }

std::uint64_t floorCommands(int registryRuns) {
  return qzbench::floorCommands(fixture().commandRuns.at(registryRuns));
}

std::uint64_t floorStores() {
  std::uint64_t total = 0;
  // The catalogue's order: all messages, diagnostic, then (after the files) the kernel.
  for (const char* search : {"all messages", "diagnostic", "kernel"}) {
    total += qzbench::floorStore(machine().storeReads.at(search));
  }
  return total;
}

// ---- measurements ---------------------------------------------------------------------------

// Resident bytes above those resident before: the high-water mark is reset through
// clear_refs, after the allocator has given back what it held free.
class ResidentPeak {
 public:
  ResidentPeak() {
    malloc_trim(0);
    qzbench::resetResidentHighWaterMark();
    before_ = qzbench::statusBytes("VmRSS:");
  }
  std::size_t bytes() const {
    const std::size_t peak = qzbench::statusBytes("VmHWM:");
    return peak > before_ ? peak - before_ : 0;
  }

 private:
  std::size_t before_ = 0;
};

// Seconds per iteration of every repetition, by benchmark, for the ratios printed at the end.
std::map<std::string, std::vector<double>>& timings() {
  static std::map<std::string, std::vector<double>> table;
  return table;
}

// Runs `body` once per iteration, timed; records the time per iteration, the bytes read and
// the peak heap of one iteration above what was live before it.
// Page faults of this process so far: each first touch of fresh memory costs one.
long pageFaultsSoFar() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

template <typename Body>
void measure(benchmark::State& state, const std::string& name, Body body) {
  const long faultsBefore = pageFaultsSoFar();
  const std::uint64_t readBefore = bytesReadSoFar();
  std::size_t peak = 0;
  std::size_t madeBefore = allocations;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    const std::size_t liveBefore = liveBytes;
    peakBytes = liveBefore;
    body();
    peak = std::max(peak, peakBytes - liveBefore);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto iterations = static_cast<double>(state.iterations());
  timings()[name].push_back(seconds / iterations);
  state.counters["bytes_read"] = static_cast<double>(bytesReadSoFar() - readBefore) / iterations;
  state.counters["peak_heap"] = static_cast<double>(peak);
  state.counters["allocs"] = static_cast<double>(allocations - madeBefore) / iterations;
  state.counters["faults"] = static_cast<double>(pageFaultsSoFar() - faultsBefore) / iterations;
}

qz::PropertyValue hostObject() {
  qz::Dictionary report;
  report.set(u"_items", qz::List{});
  return qz::PropertyValue(std::move(report));
}

std::size_t expectedItems() {
  std::size_t items = 0;
  for (const logs::CatalogueEntry& entry : logs::sourceCatalogue()) {
    items += std::holds_alternative<logs::PanicReportsSource>(entry) ? kPanicReports : 1;
  }
  return items;
}

// The update's items, checked: one per source, and the registry's text from its last run.
void checkReport(benchmark::State& state, const qz::Dictionary* report) {
  const qz::List* items = report != nullptr ? report->find(u"_items")->list() : nullptr;
  if (items == nullptr || items->size() != expectedItems()) {
    state.SkipWithError("the report lacks items");
    return;
  }
  for (const qz::PropertyValue& item : *items) {
    const qz::Dictionary& fields = *item.dictionary();
    if (*fields.find(u"_name")->text() != u"ioreg_output_description") continue;
    if (fields.find(u"contents")->text()->size() >= kRetryFromLength) {
      state.SkipWithError("the registry's text is not from the run it should be");
    }
  }
}

// Argument: how many times the device registry runs (1, or 2 with the retry).
void BM_WholeReport(benchmark::State& state) {
  const int runs = static_cast<int>(state.range(0));
  const platform::System& system = runs == 1 ? *machine().system : *machine().retrySystem;
  std::size_t resident = 0;
  {
    // One untimed update for the resident peak, whose bookkeeping is too slow to time.
    const ResidentPeak peak;
    qz::PropertyValue host = hostObject();
    logs::QZLogsReporter reporter(system);
    checkReport(state, reporter.updateDictionary(host));
    resident = peak.bytes();
  }
  measure(state, "report/" + std::to_string(runs), [&] {
    qz::PropertyValue host = hostObject();
    logs::QZLogsReporter reporter(system);
    benchmark::DoNotOptimize(reporter.updateDictionary(host));
  });
  // Every limit, one byte a unit, and each run's whole output.
  const double budget = static_cast<double>(fixture().limitBytes + kCommandOutput * (runs + 2));
  state.counters["heap_x"] = state.counters["peak_heap"] / budget;
  state.counters["rss_x"] = static_cast<double>(resident) / budget;
}

// The update and the redaction qzreport --redact adds to it: every text of the report redacted
// in place, as qzreport does, on a machine whose host name is the fixture lines' "host".
void BM_WholeReportRedacted(benchmark::State& state) {
  const int runs = static_cast<int>(state.range(0));
  const platform::System& system = runs == 1 ? *machine().system : *machine().retrySystem;
  const platform::MachineIdentity identity{
      "host", {"lab.example.net"}, {{"bench", qzbench::kBenchHome}}, ""};
  measure(state, "report+redact/" + std::to_string(runs), [&] {
    qz::PropertyValue host = hostObject();
    logs::QZLogsReporter reporter(system);
    qz::Dictionary& report = *reporter.updateDictionary(host);
    redact::Redactor redactor(identity);
    redact::redactDictionary(report, redactor);
    benchmark::DoNotOptimize(report.size());
  });
}

void BM_Floor(benchmark::State& state) {
  const int runs = static_cast<int>(state.range(0));
  machine();
  measure(state, "floor/" + std::to_string(runs),
          [&] { benchmark::DoNotOptimize(floorStores() + floorFiles() + floorCommands(runs)); });
}

// The bytes of every item's contents in one update's report (two a code unit), by run count.
std::size_t reportTextBytes(int runs) {
  static std::map<int, std::size_t> sizes;
  if (const auto found = sizes.find(runs); found != sizes.end()) return found->second;
  qz::PropertyValue host = hostObject();
  logs::QZLogsReporter reporter(runs == 1 ? *machine().system : *machine().retrySystem);
  std::size_t bytes = 0;
  for (const qz::PropertyValue& item : *reporter.updateDictionary(host)->find(u"_items")->list()) {
    bytes += item.dictionary()->find(u"contents")->text()->size() * sizeof(char16_t);
  }
  return sizes.emplace(runs, bytes).first->second;
}

// Writes `bytes` of freshly mapped memory, as a new text of that size must be, and gives it back.
void touchFreshMemory(std::size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) std::abort();
  std::memset(memory, 1, bytes);
  munmap(memory, bytes);
}

// A second reference: the floor, plus writing as much fresh memory as the report's texts take.
// The floor reads into one reused buffer; the report must hold what it keeps, in new pages.
void BM_FloorAndTextMemory(benchmark::State& state) {
  const int runs = static_cast<int>(state.range(0));
  const std::size_t textBytes = reportTextBytes(runs);
  measure(state, "floor+text/" + std::to_string(runs), [&] {
    benchmark::DoNotOptimize(floorStores() + floorFiles() + floorCommands(runs));
    touchFreshMemory(textBytes);
  });
  state.counters["text_bytes"] = static_cast<double>(textBytes);
}

// The parts of the update, each collector called as the reporter calls it, beside its floor.
void BM_PartFiles(benchmark::State& state) {
  const platform::System& system = *machine().system;
  std::vector<std::pair<logs::Text, std::uint32_t>> files;
  const std::string& root = fixture().root;
  for (const TailRead& tail : fixture().tails) {
    files.emplace_back(platform::textFromAscii(tail.hostPath.substr(root.size())),
                       static_cast<std::uint32_t>(tail.length));
  }
  measure(state, "files", [&] {
    for (const auto& [path, maxSize] : files) {
      benchmark::DoNotOptimize(logs::fileTailItem(system.files(), path, u"bench", maxSize));
    }
  });
}

void BM_FloorFiles(benchmark::State& state) {
  machine();
  measure(state, "files floor", [] { benchmark::DoNotOptimize(floorFiles()); });
}

void BM_PartCommands(benchmark::State& state) {
  const platform::System& system = *machine().system;
  struct Call {
    logs::Text command;
    std::vector<logs::Text> arguments;
    std::uint64_t maxSize;
  };
  std::vector<Call> calls;
  for (const logs::CatalogueEntry& entry : logs::sourceCatalogue()) {
    if (const auto* command = std::get_if<logs::CommandSource>(&entry)) {
      calls.push_back({logs::Text(command->executable),
                       {command->arguments.begin(), command->arguments.end()},
                       command->maxSize});
    } else if (const auto* retried = std::get_if<logs::RetriedCommandSource>(&entry)) {
      calls.push_back({logs::Text(retried->first.executable),
                       {retried->first.arguments.begin(), retried->first.arguments.end()},
                       retried->first.maxSize});
    }
  }
  measure(state, "commands", [&] {
    for (const Call& call : calls) {
      benchmark::DoNotOptimize(
          logs::commandOutputItem(system, call.command, call.arguments, u"bench", call.maxSize));
    }
  });
}

void BM_FloorCommands(benchmark::State& state) {
  machine();
  measure(state, "commands floor", [] { benchmark::DoNotOptimize(floorCommands(1)); });
}

void BM_PartAllMessages(benchmark::State& state) {
  const platform::System& system = *machine().system;
  measure(state, "all messages",
          [&] { benchmark::DoNotOptimize(logs::vekMessagesItem(system, Machine::storeLimit(0))); });
}

void BM_PartKernel(benchmark::State& state) {
  const platform::System& system = *machine().system;
  measure(state, "kernel", [&] {
    benchmark::DoNotOptimize(logs::kernelMessagesItem(system, Machine::storeLimit(1)));
  });
}

void BM_PartDiagnostic(benchmark::State& state) {
  const platform::System& system = *machine().system;
  measure(state, "diagnostic",
          [&] { benchmark::DoNotOptimize(logs::diagnosticMessagesItem(system)); });
}

// Argument: 0 all messages, 1 kernel, 2 diagnostic.
void BM_FloorStore(benchmark::State& state) {
  static const char* const kSearches[] = {"all messages", "kernel", "diagnostic"};
  const char* search = kSearches[state.range(0)];
  const StoreRead& read = machine().storeReads.at(search);
  measure(state, std::string(search) + " floor",
          [&] { benchmark::DoNotOptimize(qzbench::floorStore(read)); });
}

void wholeRuns(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("registry_runs")->Arg(1)->Arg(2);
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
}

void part(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
}

BENCHMARK(BM_WholeReport)->Apply(wholeRuns);
BENCHMARK(BM_WholeReportRedacted)->Apply(wholeRuns);
BENCHMARK(BM_Floor)->Apply(wholeRuns);
BENCHMARK(BM_FloorAndTextMemory)->Apply(wholeRuns);
BENCHMARK(BM_PartFiles)->Apply(part);
BENCHMARK(BM_FloorFiles)->Apply(part);
BENCHMARK(BM_PartCommands)->Apply(part);
BENCHMARK(BM_FloorCommands)->Apply(part);
BENCHMARK(BM_PartAllMessages)->Apply(part);
BENCHMARK(BM_FloorStore)->Arg(0)->Apply(part);
BENCHMARK(BM_PartKernel)->Apply(part);
BENCHMARK(BM_FloorStore)->Arg(1)->Apply(part);
BENCHMARK(BM_PartDiagnostic)->Apply(part);
BENCHMARK(BM_FloorStore)->Arg(2)->Apply(part);

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each measured thing against its floor, from the medians of the repetitions.
void printRatios() {
  const std::pair<const char*, const char*> kPairs[] = {
      {"report+redact/1", "report/1"},
      {"report+redact/2", "report/2"},
      {"report/1", "floor/1"},
      {"report/2", "floor/2"},
      {"report/1", "floor+text/1"},
      {"report/2", "floor+text/2"},
      {"files", "files floor"},
      {"commands", "commands floor"},
      {"all messages", "all messages floor"},
      {"kernel", "kernel floor"},
      {"diagnostic", "diagnostic floor"},
  };
  for (const auto& [measured, floor] : kPairs) {
    const auto a = timings().find(measured);
    const auto b = timings().find(floor);
    if (a == timings().end() || b == timings().end()) continue;
    const double top = median(a->second);
    const double bottom = median(b->second);
    std::fprintf(stderr, "%-16s %8.2f ms, %-18s %8.2f ms: %.2f times\n", measured, top * 1e3, floor,
                 bottom * 1e3, top / bottom);
  }
}

}  // namespace

void* operator new(std::size_t size) { return countedAllocate(size); }
void* operator new[](std::size_t size) { return countedAllocate(size); }
void operator delete(void* pointer) noexcept { countedFree(pointer); }
void operator delete[](void* pointer) noexcept { countedFree(pointer); }
void operator delete(void* pointer, std::size_t /*size*/) noexcept { countedFree(pointer); }
void operator delete[](void* pointer, std::size_t /*size*/) noexcept { countedFree(pointer); }

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  printRatios();
  benchmark::Shutdown();
  return 0;
}
