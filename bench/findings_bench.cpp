// The findings engine with the shipped rules over a 100 MiB mixed log corpus (ordinary lines
// of many programs, some not UTF-8, one line in 200 a known failure), beside the floor of
// finding the same text's line ends with memchr, measured in the same run. Then the whole
// tally (details, thresholds, ranking) over the same text, and the rules' compilation.
//
//   build/bin/findings_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/system/posix_file_system.h"
#include "host/findings/report_findings.h"
#include "host/findings/rule_engine.h"
#include "host/findings/rule_files.h"

namespace {

// 104857600 bytes. The corpus ends with a whole line and so runs slightly past this.
constexpr std::size_t kCorpusBytes = std::size_t{100} << 20;

// Adjacent literals join into one line, and only a comma ends an entry, so a comma left out would
// silently merge two log lines. The entry with the bytes E9, E0 and A5 is not valid UTF-8, which
// makes the whole corpus invalid as UTF-8 once it has been drawn.
const char* const kOrdinary[] = {
    "Dec 24 13:02:11 web3 sshd[2231]: Accepted publickey for jdoe from 10.14.2.7 port 51234 ssh2: "
    "ED25519 SHA256:YWJjZGVmZ2hpams",
    "Dec 24 13:02:12 web3 systemd[1]: Started session-412.scope - Session 412 of User jdoe.",
    "Dec 24 13:02:13 web3 kernel: [81234.123456] e1000e 0000:00:1f.6 eno1: NIC Link is Up 1000 "
    "Mbps Full Duplex, Flow Control: Rx/Tx",
    "Dec 24 13:02:14 web3 CRON[9912]: (root) CMD (   cd / && run-parts --report /etc/cron.hourly)",
    "10.14.2.9 - - [24/Dec/2026:13:02:15 +0000] \"GET /api/v1/items?page=3 HTTP/1.1\" 200 5123 "
    "\"-\" \"curl/7.88.1\"",
    "Dec 24 13:02:16 web3 postgres[812]: LOG:  checkpoint complete: wrote 311 buffers (1.9%); 0 "
    "WAL file(s) added, 0 removed, 1 recycled",
    "2026-12-24T13:02:17.412345+00:00 web3 myapp[4410]: processed 18231 records, 0 errors, 3 "
    "warnings",
    "Dec 24 13:02:18 web3 NetworkManager[611]: <info>  [1798941738.1573] dhcp4 (eno1): state "
    "changed new lease, address=10.14.2.7",
    "Dec 24 13:02:19 web3 myapp[4410]: caf\xC3\xA9 \xE2\x82\xAC r\xC3\xA9sum\xC3\xA9 ok",
    "Dec 24 13:02:20 web3 legacy[77]: d\xE9j\xE0 vu, Latin-1 bytes \xA5 in an old line",
    "[ 8123.004512] usb 1-4: new high-speed USB device number 7 using xhci_hcd",
    "Dec 24 13:02:21 web3 dockerd[1021]: time=\"2026-12-24T13:02:21.000000000Z\" level=info "
    "msg=\"ignoring event\" module=libcontainerd namespace=moby",
};

// The lines meant to be found. mixedCorpus picks among them evenly, whatever their number, since
// it takes the array's size from std::size.
const char* const kFailures[] = {
    "Dec 24 13:05:00 web3 kernel: Out of memory: Killed process 4242 (postgres) total-vm:812344kB, "
    "anon-rss:524288kB",
    "Dec 24 13:05:01 web3 kernel: I/O error, dev sdb, sector 1234567 op 0x0:(READ) flags 0x80700 "
    "phys_seg 1 prio class 2",
    "Dec 24 13:05:02 web3 sshd[3131]: Failed password for invalid user admin from 10.200.0.66 port "
    "4242 ssh2",
    "Dec 24 13:05:03 web3 systemd[1]: nginx.service: Failed with result 'exit-code'.",
    "Dec 24 13:05:04 web3 kernel: EXT4-fs (sda1): Remounting filesystem read-only",
    "Dec 24 13:05:05 web3 kernel: nginx[2231]: segfault at 0 ip 0000000000000000 sp "
    "00007ffc1d2e3f48 error 14",
};

// Repeatable on purpose of measurement: the seed is fixed, and the standard prescribes the numbers
// mt19937 yields. Taking them modulo the array size keeps the text the same across standard
// libraries, which a standard distribution would not promise.
std::string mixedCorpus() {
  std::string corpus;
  // The spare 512 bytes hold the last line, which may cross the target size, so the buffer is not
  // reallocated.
  corpus.reserve(kCorpusBytes + 512);
  std::mt19937 random(24);
  for (std::size_t n = 0; corpus.size() < kCorpusBytes; ++n) {
    corpus += n % 200 == 199 ? kFailures[random() % std::size(kFailures)]
                             : kOrdinary[random() % std::size(kOrdinary)];
    corpus += '\n';
  }
  return corpus;
}

// Built at the first call and shared by the benchmarks that use it, so they scan identical bytes.
// Callers take the reference before their timed loop; otherwise the first iteration would include
// building 100 MiB of text.
const std::string& corpus() {
  static const std::string text = mixedCorpus();
  return text;
}

std::vector<findings::Rule> shippedRules() {
  platform::PosixFileSystem files;
  findings::LoadedRules loaded =
      findings::loadRules(files, QZ_BINARY_DIR "/bin/qzreport-findings.toml", "");
  // A single problem stops the run, even if other rules were read: a smaller set of rules would
  // give timings that cannot be compared with those of the full set.
  if (!loaded.problems.empty() || loaded.rules.empty()) {
    throw std::runtime_error("the shipped rules do not read");
  }
  return loaded.rules;
}

// Compiled once, at the first call. The static object owns the engine, so the returned reference
// stays valid until the program exits.
const findings::RuleEngine& shippedEngine() {
  static const findings::RuleEngine::Compiled compiled =
      findings::RuleEngine::compile(shippedRules());
  return *compiled.engine;
}

void BM_LineEndsFloor(benchmark::State& state) {
  const std::string& text = corpus();
  for (auto _ : state) {
    std::size_t lines = 0;
    // memchr gets the bytes left from at to the end, and null ends the loop. The increment steps
    // over the line end just found. For "a\nb\n" the hits are at 1 and 3, then at stands at the
    // end, the remaining length is 0 and memchr returns null without reading.
    for (const char* at = text.data();
         (at = static_cast<const char*>(std::memchr(at, '\n', text.data() + text.size() - at)));
         ++at) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LineEndsFloor)->Unit(benchmark::kMillisecond);

void BM_EngineMatchLines(benchmark::State& state) {
  const std::string& text = corpus();
  const findings::RuleEngine& engine = shippedEngine();
  // Declared outside the loop so the counter below can report it; the text and rules do not
  // change, so the last iteration's value serves for all.
  std::size_t matches = 0;
  for (auto _ : state) {
    // The result is built and destroyed within the iteration, so both are part of the measured
    // time.
    matches = engine.matchLines(text).size();
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["rules"] = static_cast<double>(engine.rules().size());
  state.counters["matched_lines"] = static_cast<double>(matches);
}
BENCHMARK(BM_EngineMatchLines)->Unit(benchmark::kMillisecond);

// Uses the same text and engine as BM_EngineMatchLines, so the difference between the two times
// shows what the tally adds to the matching.
void BM_TextFindings(benchmark::State& state) {
  const std::string& text = corpus();
  const findings::RuleEngine& engine = shippedEngine();
  std::size_t found = 0;
  for (auto _ : state) {
    found = findings::textFindings(text, engine).size();
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["findings"] = static_cast<double>(found);
}
BENCHMARK(BM_TextFindings)->Unit(benchmark::kMillisecond);

// A text of one character repeated, which some patterns almost match at every byte.
void BM_EngineAdversarial(benchmark::State& state) {
  // Parentheses are needed: they select the constructor taking a count and a character. The text
  // is 25 MiB, and as none of the registered characters is a line end, it forms one single line.
  const std::string text(kCorpusBytes / 4, static_cast<char>(state.range(0)));
  const findings::RuleEngine& engine = shippedEngine();
  for (auto _ : state) benchmark::DoNotOptimize(engine.matchLines(text).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EngineAdversarial)->Arg('a')->Arg(' ')->Arg('[')->Unit(benchmark::kMillisecond);

// One long line of a failure's words over and over: every repetition is a match, which the
// engine reduces to one per rule and line as the matches arrive.
void BM_EngineRepeatedMatches(benchmark::State& state) {
  // 70 bytes without a line end, closing with a space so that the words of neighbouring
  // repetitions stay apart. Some 374000 copies fill the 25 MiB.
  const std::string unit = "Out of memory: Killed process 1 (a) BUG: x I/O error, dev sda, sector ";
  std::string text;
  while (text.size() < kCorpusBytes / 4) text += unit;
  const findings::RuleEngine& engine = shippedEngine();
  for (auto _ : state) benchmark::DoNotOptimize(engine.matchLines(text).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EngineRepeatedMatches)->Unit(benchmark::kMillisecond);

void BM_CompileShippedRules(benchmark::State& state) {
  // Read once, ahead of the loop, so that file access and parsing stay out of the compile time.
  const std::vector<findings::Rule> rules = shippedRules();
  // The compiled object is a temporary that lives to the end of the statement, so each iteration
  // also pays for destroying it.
  for (auto _ : state) benchmark::DoNotOptimize(findings::RuleEngine::compile(rules).engine.get());
}
BENCHMARK(BM_CompileShippedRules)->Unit(benchmark::kMillisecond);

// What qzreport does instead, with the database the build made of the same rules.
void BM_LoadPrebuiltShippedRules(benchmark::State& state) {
  const std::vector<findings::Rule> rules = shippedRules();
  platform::PosixFileSystem files;
  // A file that cannot be read becomes an empty string here and raises no error at this point; the
  // check of loadedPrebuilt in the loop decides whether the run counts.
  const std::string prebuilt =
      files.readFromOffset(QZ_BINARY_DIR "/bin/qzreport-findings.hsdb", 0, platform::kToTheEnd)
          .value_or("");
  for (auto _ : state) {
    // The same call as in BM_CompileShippedRules, with the database as a second argument. Reading
    // the file is not timed, only what compile does with its bytes.
    const auto compiled = findings::RuleEngine::compile(rules, prebuilt);
    // Without this check a database that was not used would go unnoticed, and the figure would not
    // be that of loading one. The error is set before the break, as the library accepts leaving
    // the loop early only after SkipWithError.
    if (!compiled.engine->loadedPrebuilt()) {
      state.SkipWithError("the build's database does not fit the shipped rules");
      break;
    }
  }
}
BENCHMARK(BM_LoadPrebuiltShippedRules)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
