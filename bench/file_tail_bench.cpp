// The file tail collector's cost follows its limit, not the file: the tail of a 100 KiB file
// against the tail of a sparse 8 GiB file under the same limit, with the bytes read and the
// peak allocation of one call as counters; and the line walk's throughput beside the
// whole-text decodings it falls back from.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "base/system/posix_file_system.h"
#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"
#include "bench/support/log_lines.h"
#include "bench/support/scratch_directory.h"
#include "bench/support/sparse_file.h"
#include "collectors/file_tail.h"
#include "collectors/tail_text.h"

// Every allocation of the program is counted, so a call's peak shows what it held at once.
namespace {

// Both counters are signed 64-bit, so runFileTail can subtract a starting level from the peak
// without wrapping. liveBytes rises and falls with the heap, while peakBytes only climbs until
// runFileTail stores the current level in it before each measured call.
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

// Charges a fresh block at the size malloc_usable_size reports, which may exceed the request.
// uncounted asks the same question of the same block, so each charge is undone exactly and no size
// header is needed. Null passes through uncharged: allocate turns it into bad_alloc, the nothrow
// forms of new return it.
void* counted(void* p) {
  if (p == nullptr) return nullptr;
  const std::int64_t now = liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                           static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = peakBytes.load();
  // A failed exchange reloads peak with the current value, so the loop ends either when this
  // thread has stored its total or when another has stored one at least as large. The peak is
  // never lowered here.
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void uncounted(void* p) {
  if (p == nullptr) return;
  // The size must be read before free, since afterwards the block may no longer be asked about.
  liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}

void* allocate(std::size_t size) {
  // malloc(0) may return null, which would look like exhaustion and throw; asking for one byte
  // keeps a null result meaning failure alone.
  if (void* p = counted(std::malloc(size == 0 ? 1 : size))) return p;
  throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  void* p = nullptr;
  // posix_memalign reports failure by its return value. Its blocks are released with plain free,
  // so they can share uncounted with the malloc ones.
  if (posix_memalign(&p, static_cast<std::size_t>(alignment), size == 0 ? 1 : size) != 0) {
    throw std::bad_alloc();
  }
  return counted(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// Must not throw: a null from malloc goes through counted unchanged and reaches the caller.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted(std::malloc(size == 0 ? 1 : size));
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
// All forms of delete end in uncounted. The size and alignment that some of them receive are not
// needed, because the block itself tells its usable size.
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }

namespace {

constexpr std::uint32_t kLimit = 65536;
// Larger than kLimit (102400 against 65536 bytes), so even the small file holds more than the
// limit.
constexpr std::size_t kTailFixture = 100 * 1024;
// The operand is widened before the shift, as 8 << 30 does not fit a 32-bit int.
constexpr std::uint64_t kEightGiB = std::uint64_t{8} << 30;

std::string validLines(std::size_t size) {
  std::string out;
  // The loop may overshoot size by less than one line, which the 128 spare bytes cover, so the
  // string does not reallocate while it grows.
  out.reserve(size + 128);
  while (out.size() < size) {
    out += "Dec 22 15:46:38 host daemon[412]: caf\xC3\xA9 \xE2\x82\xAC r\xC3\xA9sum\xC3\xA9 ok\n";
  }
  // The cut can fall inside a character. If it leaves "caf" and the lone byte C3, the loop below
  // drops the C3 and stops at the f. It also drops a complete character standing at the end, so
  // the result may be a few bytes shorter than size.
  out.resize(size);
  // Do not end inside a character.
  while ((static_cast<unsigned char>(out.back()) & 0x80) != 0) out.pop_back();
  return out;
}

// The fixture files, made once in a temporary directory and removed at exit.
class Fixture {
 public:
  // Both files get the same closing bytes and differ in total size, so a difference between the
  // two benchmarks comes from the size and not from the text. dir_ is initialized before this body
  // runs, so dir() is already usable here.
  Fixture() {
    const std::string tail = qzbench::mixedLines(kTailFixture);
    qzbench::writeFileEndingIn(dir() + "/small.log", tail, tail.size());
    qzbench::writeFileEndingIn(dir() + "/sparse.log", tail, kEightGiB);
  }
  const std::string& dir() const { return dir_.path(); }

 private:
  qzbench::ScratchDirectory dir_{"qzbench"};
};

// Built at the first call and kept until exit; runFileTail makes that call before its loop, so
// writing the files is not timed.
const Fixture& fixture() {
  static const Fixture instance;
  return instance;
}

// The real file system, counting the bytes its reads hand out.
class CountingFileSystem : public platform::FileSystem {
 public:
  // Keeps a reference, so the real file system has to outlive this object; runFileTail declares it
  // first for that reason.
  explicit CountingFileSystem(const platform::FileSystem& real) : real_(real) {}
  // Mutable because readFromOffset is const in the interface. It adds up over all iterations and
  // is divided only when reported.
  mutable std::uint64_t bytesRead = 0;

  std::string homeDirectory() const override { return real_.homeDirectory(); }
  std::optional<platform::FileAttributes> attributesOfResolvedPath(
      const std::string& path) const override {
    return real_.attributesOfResolvedPath(path);
  }
  std::optional<std::string> readFromOffset(const std::string& path, std::uint64_t offset,
                                            std::uint64_t maxBytes) const override {
    std::optional<std::string> bytes = real_.readFromOffset(path, offset, maxBytes);
    // Counts what was returned, not maxBytes: a read that stops short at the end of the file adds
    // its real length, and a failed one adds nothing.
    if (bytes) bytesRead += bytes->size();
    return bytes;
  }
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) const override {
    return real_.listDirectory(path);
  }

 private:
  const platform::FileSystem& real_;
};

void runFileTail(benchmark::State& state, const char* path) {
  const platform::PosixFileSystem real(fixture().dir(), "/home/bench");
  CountingFileSystem files(real);
  // Widens the path char by char, which is right for ASCII paths such as the two used here.
  const platform::Text reported(path, path + std::char_traits<char>::length(path));
  std::int64_t peak = 0;
  for (auto _ : state) {
    const std::int64_t before = liveBytes.load();
    // Starting the peak from the present level makes the difference below belong to this call
    // alone: with 1000 bytes live before and a peak of 5000, the call held 4000.
    peakBytes.store(before);
    std::optional<logs::LogItem> item = logs::fileTailItem(files, reported, u"bench", kLimit);
    // Read while item is still alive, so the returned item counts towards the peak. The largest
    // call of the run is kept, not the average.
    peak = std::max(peak, peakBytes.load() - before);
    if (!item) state.SkipWithError("no item");
    benchmark::DoNotOptimize(item);
  }
  const auto calls = static_cast<double>(state.iterations());
  // A mean per call, unlike peak_alloc, which is a maximum.
  state.counters["bytes_read"] = static_cast<double>(files.bytesRead) / calls;
  state.counters["peak_alloc"] = static_cast<double>(peak);
  state.counters["file_size"] = static_cast<double>(real.attributesOfResolvedPath(path)->size);
}

void BM_FileTail_100KiB(benchmark::State& state) { runFileTail(state, "/small.log"); }
void BM_FileTail_Sparse8GiB(benchmark::State& state) { runFileTail(state, "/sparse.log"); }
BENCHMARK(BM_FileTail_100KiB);
BENCHMARK(BM_FileTail_Sparse8GiB);

void BM_LineWalk_Mixed(benchmark::State& state) {
  const std::string bytes = qzbench::mixedLines(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(logs::decodeTailText(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LineWalk_Mixed)->Arg(100 * 1024)->Arg(1024 * 1024);

// A stress case for the per-line cost: lines of one to three bytes.
void BM_LineWalk_ShortLines(benchmark::State& state) {
  // Eight bytes with three lines, ended by LF, CR LF and CR. The lone A5 is not valid UTF-8, so
  // the text as a whole cannot be decoded as such. 12800 repetitions make up the 100 KiB.
  std::string bytes;
  while (bytes.size() < 100 * 1024) bytes += "a\n\xA5\r\nbc\r";
  for (auto _ : state) benchmark::DoNotOptimize(logs::decodeTailText(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LineWalk_ShortLines);

// Baselines: the whole-text decodings of a tail of the same size.
void BM_Baseline_WholeUtf8(benchmark::State& state) {
  // Calls the same decodeTailText as the line walk benchmarks; only the input differs, being valid
  // UTF-8 from end to end.
  const std::string bytes = validLines(100 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(logs::decodeTailText(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Baseline_WholeUtf8);

void BM_Baseline_WholeCodePage(benchmark::State& state) {
  // Same generator and size as the smaller run of BM_LineWalk_Mixed, so the two throughputs can be
  // set side by side.
  const std::string bytes = qzbench::mixedLines(100 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(platform::decodeRomanCodePage(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Baseline_WholeCodePage);

}  // namespace

BENCHMARK_MAIN();
