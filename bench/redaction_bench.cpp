// The redactor's throughput on 100 MiB of a machine's logs in the report's text form (UTF-16,
// texts of about 1 MiB of UTF-8 each; bench/support/redaction_corpus.h), against the plain
// copy of the same texts measured in the same run. The redacted pass copies each text and
// redacts the copy, as qzreport does with its report; the scan alone runs on texts that hold
// nothing to hide (the corpus's plain lines only), where the redactor copies nothing. A second
// reference is the UTF-8 encoding of the same texts, which every format's renderer does. Where
// RE2 is installed, a third is RE2 finding a part of what the redactor finds (IPv4 and
// hardware addresses, mail addresses and "key=value" secrets, as one alternation) in the same
// texts as UTF-8: the least a redactor built on it would cost, before its names, its IPv6 and
// its conversion from UTF-16.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/redaction_corpus.h"
#include "host/redaction/redactor.h"
#include "host/redaction/report_redaction.h"

#if QZ_BENCH_WITH_RE2
#include <re2/re2.h>
#endif

namespace {

constexpr std::size_t kCorpusBytes = std::size_t{100} << 20;
constexpr std::size_t kTextBytes = std::size_t{1} << 20;

const std::vector<platform::Text>& corpus() {
  static const std::vector<platform::Text> texts = qzbench::corpusTexts(kCorpusBytes, kTextBytes);
  return texts;
}

// The corpus's kernel and systemd lines only: nothing in them is the machine's or a secret
// but the host name, which the machine given to the redactor here does not have.
const std::vector<platform::Text>& plainCorpus() {
  static const std::vector<platform::Text> texts = [] {
    std::vector<platform::Text> out;
    std::string utf8;
    std::size_t total = 0;
    for (unsigned n = 0; total < kCorpusBytes; ++n) {
      if (n % 16 != 6 && n % 16 != 10 && n % 16 != 15) continue;
      const std::string line = qzbench::corpusLine(n);
      utf8 += line;
      total += line.size();
      if (utf8.size() >= kTextBytes || total >= kCorpusBytes) {
        out.push_back(*platform::decodeUtf8Strict(utf8));
        utf8.clear();
      }
    }
    return out;
  }();
  return texts;
}

std::size_t unitBytes(const std::vector<platform::Text>& texts) {
  std::size_t bytes = 0;
  for (const platform::Text& text : texts) bytes += text.size() * sizeof(char16_t);
  return bytes;
}

void BM_CopyTexts(benchmark::State& state) {
  const std::vector<platform::Text>& texts = state.range(0) ? plainCorpus() : corpus();
  for (auto _ : state) {
    for (const platform::Text& text : texts) {
      platform::Text copy = text;
      benchmark::DoNotOptimize(copy.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unitBytes(texts)));
}

// A second reference: the UTF-8 every renderer makes of every text, the least any output costs.
void BM_EncodeTexts(benchmark::State& state) {
  const std::vector<platform::Text>& texts = corpus();
  for (auto _ : state) {
    for (const platform::Text& text : texts) {
      std::string utf8 = platform::encodeUtf8Lossy(text);
      benchmark::DoNotOptimize(utf8.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unitBytes(texts)));
}

void BM_CopyAndRedactTexts(benchmark::State& state) {
  const std::vector<platform::Text>& texts = corpus();
  std::size_t replaced = 0;
  for (auto _ : state) {
    redact::Redactor redactor(qzbench::kestrelMachine());
    for (const platform::Text& text : texts) {
      platform::Text copy = text;
      redactor.redact(copy);
      benchmark::DoNotOptimize(copy.data());
      benchmark::ClobberMemory();
    }
    replaced = redactor.replacements().size();  // once per run, after the timed work
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unitBytes(texts)));
  state.counters["distinct_originals"] = static_cast<double>(replaced);
}

// The same as a report qzreport redacts: the texts as items of a report dictionary, copied
// and redacted as a whole, its texts scanned on up to four threads.
void BM_CopyAndRedactReport(benchmark::State& state) {
  qz::List items;
  for (const platform::Text& text : corpus()) {
    qz::Dictionary item;
    item.set(u"contents", text);
    items.push_back(std::move(item));
  }
  qz::Dictionary report;
  report.set(u"_items", std::move(items));
  for (auto _ : state) {
    qz::Dictionary copy = report;
    redact::Redactor redactor(qzbench::kestrelMachine());
    redact::redactDictionary(copy, redactor);
    benchmark::DoNotOptimize(copy.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unitBytes(corpus())));
}

// Inputs built to make a careless scanner read the same stretch again and again: long runs of
// what almost is an address, a mail address, a URL's credentials or a setting. Each is 16 MiB
// of UTF-16; a linear scan keeps the throughput of ordinary text.
const std::vector<std::pair<const char*, const char16_t*>> kAdversarial = {
    {"dotted digits", u"1.1.1.1.1."}, {"colons", u"1:2:3:4:5:"},
    {"hex pairs", u"aa:bb:cc:dd:"},   {"at signs", u"a@b@c@d.e@"},
    {"url schemes", u"a://b://c@"},   {"settings", u"password=token="},
    {"local parts", u"a+b+c+d+e+"},   {"dashed words", u"a-1-2-3-4-"},
};

void BM_RedactAdversarial(benchmark::State& state) {
  const auto& [name, piece] = kAdversarial[static_cast<std::size_t>(state.range(0))];
  platform::Text text;
  while (text.size() < (std::size_t{8} << 20)) text += piece;
  state.SetLabel(name);
  for (auto _ : state) {
    redact::Redactor redactor(qzbench::kestrelMachine());
    platform::Text copy = text;
    redactor.redact(copy);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

void BM_ScanPlainTexts(benchmark::State& state) {
  const std::vector<platform::Text>& texts = plainCorpus();
  const platform::MachineIdentity machine{"", {}, {{"mhoffmann", "/home/mhoffmann"}}, ""};
  for (auto _ : state) {
    redact::Redactor redactor(machine);
    for (const platform::Text& text : texts) {
      platform::Text& unchanged = const_cast<platform::Text&>(text);
      if (redactor.redact(unchanged)) state.SkipWithError("a plain text was changed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unitBytes(texts)));
}

#if QZ_BENCH_WITH_RE2
void BM_Re2PartOfThePatterns(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const platform::Text& text : corpus()) texts.push_back(platform::encodeUtf8Lossy(text));
  const RE2 pattern(
      "((?:[0-9]{1,3}\\.){3}[0-9]{1,3}"
      "|[0-9A-Fa-f]{2}(?::[0-9A-Fa-f]{2}){5,31}"
      "|[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"
      "|(?i:password|passwd|secret|token|api_?key)[=:][^\\s&,;\"']+)");
  if (!pattern.ok()) state.SkipWithError("the pattern does not compile");
  std::size_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (const std::string& text : texts) {
      re2::StringPiece rest(text);
      re2::StringPiece match;
      while (RE2::FindAndConsume(&rest, pattern, &match)) ++matches;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unitBytes(corpus())));
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_Re2PartOfThePatterns)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_CopyTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAndRedactTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAndRedactReport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanPlainTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedactAdversarial)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
