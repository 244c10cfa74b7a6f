// One whole update of the full catalogue on a large machine, against the floor of reading the
// same bytes with nothing else done, measured in the same run. The fixture tree has every log
// file of the catalogue at 1 GiB (sparse, with 200 KiB of real lines at the end, every second
// line not valid UTF-8), 100 panic reports of the same shape, a default store of 1 million
// messages (1% the kernel's), a diagnostic store of 100 thousand, and the three commands as
// scripts that print 1 MiB each. registry_runs:1 has the device registry print three-byte
// characters, under the retry length, so it runs once; registry_runs:2 has its first run print
// ASCII, so the retry runs too (4 MiB of output in all).
//
// The floor: for each file, open, one pread of the tail bytes the collector reads (same offset,
// same length) into a fixed buffer, close; for each command run, the same script on a pipe as
// large as the launcher's, read to its end into a fixed buffer; for each store search, the
// same number of bytes that the search reads (taken from the process's read count during one
// search of that store, so they are the bytes of the records it examined), read backwards from
// the end of the data file in 64 KiB preads. A second reference adds to the floor the writing of
// as much fresh memory as the report's texts take, which the report cannot do without and the
// floor, reading into one reused buffer, never pays. The parts (files, commands, each store)
// are timed the same way beside floors of their own, to show where the time goes.
//
// Peak memory: heap bytes live at once above those live before the update (a counting operator
// new), and resident bytes (VmHWM after clear_refs, one untimed update), each as a multiple of
// the budget: every limit of the catalogue counted one byte a unit, plus every run's output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/log_lines.h"
#include "bench/support/process_memory.h"
#include "collectors/command_output.h"
#include "collectors/diagnostic_messages.h"
#include "collectors/file_tail.h"
#include "collectors/system_log.h"
#include "platform/mobrey/mobrey_testing.h"
#include "platform/system/system.h"
#include "platform/text/utf8.h"
#include "platform/vek/default_store.h"
#include "platform/vek/store_format.h"
#include "platform/vek/store_writer.h"
#include "reporter/catalogue.h"
#include "reporter/qz_logs_reporter.h"

extern char** environ;

namespace {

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

// ---- sizes of the fixture -------------------------------------------------------------------

constexpr std::uint64_t kLogFileSize = std::uint64_t{1} << 30;
constexpr std::size_t kRealTail = 200 * 1024;
constexpr int kPanicReports = 100;
constexpr std::int64_t kDefaultStoreMessages = 1'000'000;
constexpr std::int64_t kDiagnosticMessages = 100'000;
constexpr std::int64_t kBuildBatch = 200'000;
constexpr std::size_t kCommandOutput = 1024 * 1024;
constexpr std::size_t kRetryFromLength = 524288;
constexpr std::size_t kStoreWindow = 64 * 1024;
// The launcher asks for a pipe of this size; the floor's pipe is the same.
constexpr int kPipeSize = 1024 * 1024;
constexpr const char* kHome = "/Users/bench";

// ---- contents -------------------------------------------------------------------------------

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

// Firmware variables and the power log carry tabs, which the collector widens.
std::string firmwareVariables() {
  return repeatedTo(kCommandOutput, "boot-args\t-v keepsyms=1 debug=0x144\tpersistent\n");
}
std::string powerLog() {
  return repeatedTo(kCommandOutput,
                    "2026-12-22 15:46:37 +0000 Sleep  \tEntering Sleep state due to 'Idle "
                    "Sleep'\tUsing AC (Charge:100%)\n");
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
                    "| | +-o Device@1f  <class Device, id 0x1000001f, registered, matched>\n");
}

// Message n of the default store: every hundredth is the kernel's.
vek::Message systemMessage(std::int64_t n) {
  static const char* const kSenders[] = {"launchd",    "mds",     "sharingd",
                                         "bluetoothd", "powerd",  "configd",
                                         "coreaudiod", "syslogd", "cfprefsd"};
  const bool kernel = n % 100 == 0;
  return {{"Sender", kernel ? "kernel" : kSenders[n % 9]},
          {"PID", kernel ? "0" : std::to_string(100 + n % 900)},
          {"Time", std::to_string(1797954397 + n / 50)},
          {"Message",
           kernel ? "AppleACPICPU: ProcessorId=" + std::to_string(n % 16) + " LocalApicId=3 Enabled"
                  : "com.example.agent: request " + std::to_string(n) + " handled in " +
                        std::to_string(n % 97) + " ms"},
          {"Level", "5"}};
}

// Message n of the diagnostic store: ten keys, two of them skipped by the renderer; 250
// messages render past the limit, so rendering stops at it.
vek::Message diagnosticMessage(std::int64_t n) {
  return {{"Time", std::to_string(1797954397 + n)},
          {"PID", std::to_string(100 + n % 900)},
          {"Sender", "diagnosticd"},
          {"Host", "bench"},
          {"Level", "5"},
          {"Message", "event " + std::to_string(n) + ": " + std::string(120, 'm')},
          {"Subsystem", "com.example.diagnostics"},
          {"Category", "power"},
          {"Signature", std::string(60, 'g')},
          {"Result", n % 7 == 0 ? "failed" : "ok"}};
}

template <typename Make>
void buildStore(const std::string& directory, std::int64_t size, Make make) {
  for (std::int64_t first = 0; first < size; first += kBuildBatch) {
    std::vector<vek::Message> batch;
    const std::int64_t end = std::min(size, first + kBuildBatch);
    batch.reserve(static_cast<std::size_t>(end - first));
    for (std::int64_t n = first; n < end; ++n) batch.push_back(make(n));
    std::string error;
    if (!vek::appendMessages(directory, batch, &error)) {
      throw std::runtime_error("cannot build the store " + directory + ": " + error);
    }
  }
}

// ---- the process's read count ---------------------------------------------------------------

// Bytes this process has had from read and pread so far (rchar), less those of its own reads
// of /proc/self/io.
std::uint64_t bytesReadSoFar() {
  static std::uint64_t ownReads = 0;
  char text[1024];
  const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
  if (fd >= 0) close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* field = std::strstr(text, "rchar:");
  const std::uint64_t total = field != nullptr ? std::strtoull(field + 6, nullptr, 10) : 0;
  const std::uint64_t result = total - ownReads;
  ownReads += static_cast<std::uint64_t>(got);
  return result;
}

// ---- the fixture ----------------------------------------------------------------------------

struct TailRead {
  std::string hostPath;
  std::uint64_t offset;
  std::size_t length;
};

struct CommandRun {
  std::string hostPath;
  std::vector<std::string> argv;  // argv[0] is the reported path, as the launcher gives it
};

struct StoreRead {
  std::string dataFile;
  std::uint64_t length;
};

void writeFile(const std::string& path, const std::string& bytes, std::uint64_t size,
               mode_t mode = 0644) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  const bool written =
      fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
      pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(size - bytes.size())) ==
          static_cast<ssize_t>(bytes.size());
  if (fd >= 0) close(fd);
  if (!written) throw std::runtime_error("cannot write " + path);
}

std::string utf8(std::u16string_view text) {
  return platform::encodeUtf8Lossy(platform::Text(text));
}

// Where a reported path lies in the tree: "~" is the bench home.
std::string reportedPath(std::u16string_view path) {
  std::string out = utf8(path);
  if (out.starts_with("~")) out = kHome + out.substr(1);
  return out;
}

// The tree, built once for the process and removed at its end. Two roots share the files and
// stores: in `root` the device registry prints the box tree and runs once; in `retryRoot` its
// first run prints the wide ASCII form, long enough for the second run.
class Fixture {
 public:
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzwhole-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    root = dir_ + "/root";
    retryRoot = dir_ + "/retry-root";
    const auto start = std::chrono::steady_clock::now();
    makeFiles();
    makeCommands();
    defaultStore = root + "/var/log/vek";
    diagnosticStore = root + "/var/log/DiagnosticMessages";
    buildStore(defaultStore, kDefaultStoreMessages, systemMessage);
    buildStore(diagnosticStore, kDiagnosticMessages, diagnosticMessage);
    for (const char* shared : {"var", "Library", "Users"}) {
      std::filesystem::create_directory_symlink(root + "/" + shared, retryRoot + "/" + shared);
    }
    std::fprintf(stderr, "built the fixture in %s in %.1f s\n", dir_.c_str(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string root;
  std::string retryRoot;
  std::string defaultStore;
  std::string diagnosticStore;
  std::vector<TailRead> tails;
  // The report's command runs in catalogue order, by how many times the registry runs.
  std::map<int, std::vector<CommandRun>> commandRuns;
  std::uint64_t limitBytes = 0;  // every limit of the catalogue, each counted as one byte a unit

 private:
  void addLogFile(const std::string& reported, std::uint32_t maxSize) {
    const std::string host = root + reported;
    writeFile(host, qzbench::mixedLines(kRealTail), kLogFileSize);
    tails.push_back({host, kLogFileSize - maxSize, maxSize});
    limitBytes += maxSize;
  }

  void makeFiles() {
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

  std::string writeOutput(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/outputs/" + name;
    writeFile(path, bytes, bytes.size());
    return path;
  }

  void writeScript(const std::string& path, const std::string& body) {
    writeFile(path, "#!/bin/sh\n" + body, 10 + body.size(), 0755);
  }

  static CommandRun runOf(const std::string& root, const logs::CommandSource& command,
                          const std::vector<std::u16string_view>& arguments) {
    CommandRun run{root + utf8(command.executable), {utf8(command.executable)}};
    for (std::u16string_view argument : arguments) run.argv.push_back(utf8(argument));
    return run;
  }

  void makeCommands() {
    const std::string nvram = writeOutput("firmware", firmwareVariables());
    const std::string pmset = writeOutput("power", powerLog());
    const std::string tree = writeOutput("registry-tree", registryTree());
    const std::string wide = writeOutput("registry-wide", registryWide());
    for (const logs::CatalogueEntry& entry : logs::sourceCatalogue()) {
      if (const auto* command = std::get_if<logs::CommandSource>(&entry)) {
        const std::string output = utf8(command->executable).ends_with("nvram") ? nvram : pmset;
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
                    "if [ \"$1\" = '" + utf8(first.arguments.front()) +
                        "' ]; then exec /bin/cat '" + wide + "'; fi\nexec /bin/cat '" + tree +
                        "'\n");
        commandRuns[1].push_back(runOf(root, first, first.arguments));
        commandRuns[2].push_back(runOf(retryRoot, first, first.arguments));
        commandRuns[2].push_back(runOf(retryRoot, first, retried->retryArguments));
      }
    }
  }

  std::string dir_;
};

const Fixture& fixture() {
  static const Fixture instance;
  return instance;
}

// The floor reads into one buffer, made before any measurement.
std::vector<char>& floorBuffer() {
  static std::vector<char> buffer(kCommandOutput);
  return buffer;
}

// The systems and store seams the reporter runs on, and the floor's store reads, made once.
struct Machine {
  Machine()
      : defaultStore(fixture().defaultStore),
        diagnosticDirectory(platform::textFromAscii(fixture().diagnosticStore)),
        system(platform::makePosixSystem(fixture().root, kHome)),
        retrySystem(platform::makePosixSystem(fixture().retryRoot, kHome)) {
    floorBuffer();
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

// ---- the floor ------------------------------------------------------------------------------

bool preadAll(int fd, char* into, std::size_t length, std::uint64_t offset) {
  for (std::size_t done = 0; done < length;) {
    const ssize_t got = pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::uint64_t floorFiles() {
  std::uint64_t total = 0;
  for (const TailRead& tail : fixture().tails) {
    const int fd = open(tail.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !preadAll(fd, floorBuffer().data(), tail.length, tail.offset)) std::abort();
    close(fd);
    total += tail.length;
  }
  return total;
}

std::uint64_t floorCommand(const CommandRun& command) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  fcntl(fds[0], F_SETPIPE_SZ, kPipeSize);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : command.argv)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error =
      posix_spawn(&pid, command.hostPath.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (error != 0) std::abort();
  std::uint64_t total = 0;
  std::vector<char>& buffer = floorBuffer();
  for (;;) {
    const ssize_t got = read(fds[0], buffer.data(), buffer.size());
    if (got > 0) {
      total += static_cast<std::uint64_t>(got);
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return total;
}

std::uint64_t floorCommands(int registryRuns) {
  std::uint64_t total = 0;
  for (const CommandRun& command : fixture().commandRuns.at(registryRuns)) {
    total += floorCommand(command);
  }
  return total;
}

// The last `length` bytes of the data file, newest window first, as the search walks them.
std::uint64_t floorStore(const StoreRead& read) {
  const int fd = open(read.dataFile.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) std::abort();
  const auto size = static_cast<std::uint64_t>(status.st_size);
  for (std::uint64_t end = size; end > size - read.length;) {
    const std::uint64_t start =
        std::max(size - read.length, end > kStoreWindow ? end - kStoreWindow : 0);
    if (!preadAll(fd, floorBuffer().data(), static_cast<std::size_t>(end - start), start)) {
      std::abort();
    }
    end = start;
  }
  close(fd);
  return read.length;
}

std::uint64_t floorStores() {
  std::uint64_t total = 0;
  // The catalogue's order: all messages, diagnostic, then (after the files) the kernel.
  for (const char* search : {"all messages", "diagnostic", "kernel"}) {
    total += floorStore(machine().storeReads.at(search));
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
          [&] { benchmark::DoNotOptimize(floorStore(read)); });
}

void wholeRuns(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("registry_runs")->Arg(1)->Arg(2);
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
}

void part(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
}

BENCHMARK(BM_WholeReport)->Apply(wholeRuns);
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
    std::fprintf(stderr, "%-14s %8.2f ms, %-18s %8.2f ms: %.2f times\n", measured, top * 1e3, floor,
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
