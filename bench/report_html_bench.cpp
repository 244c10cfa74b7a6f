// The cost of writing the HTML page of a large report (one device registry item of 8 and of
// 50 MiB), against the text format of the same report, both to a stream that only counts;
// and of the text format with the large item's lines marked by level (one in 20 err, one in
// 7 warning), against the same without.
#include <benchmark/benchmark.h>

#include <map>

#include "bench/support/device_report.h"
#include "host/render/item_coverage.h"
#include "host/render/report_html_renderer.h"
#include "host/render/report_text_renderer.h"

namespace {

class CountingOutputStream final : public qz::OutputStream {
 public:
  void write(std::string_view bytes) override { count_ += bytes.size(); }
  bool flush() override { return true; }
  std::optional<std::string> error() const override { return std::nullopt; }
  std::size_t count() const { return count_; }

 private:
  std::size_t count_ = 0;
};

const qz::Dictionary& reportOf(std::size_t mib) {
  static std::map<std::size_t, qz::Dictionary> reports;
  auto found = reports.find(mib);
  if (found == reports.end()) {
    found = reports.emplace(mib, qzbench::deviceReport(qzbench::deviceLines(mib << 20))).first;
  }
  return found->second;
}

const qz::ReportHeader kHeader{
    u"qzreport", u"0.1",         u"bench-host", u"6.1.0", u"2026-12-22T15:46:37Z",
    u"native",   u"/var/log/vek"};

// kHeader with a coverage that gives the levels of the large item's lines, in runs as the
// module gives them.
const qz::ReportHeader& levelledHeaderOf(std::size_t mib) {
  static std::map<std::size_t, qz::ReportHeader> headers;
  auto found = headers.find(mib);
  if (found != headers.end()) return found->second;
  const qz::Dictionary& report = reportOf(mib);
  const qz::List& items = *report.find(u"_items")->list();
  qz::ReportHeader header = kHeader;
  for (const qz::PropertyValue& item : items) {
    if (*item.dictionary()->find(u"_name")->text() == u"ioreg_output_description") {
      header.coverage = {qzbench::deviceLevels(*item.dictionary()->find(u"contents")->text())};
    }
  }
  return headers.emplace(mib, std::move(header)).first->second;
}

template <typename Render>
void runRender(benchmark::State& state, Render render) {
  const qz::Dictionary& report = reportOf(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingOutputStream out;
    render(report, out);
    bytes = out.count();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_HtmlPage(benchmark::State& state) {
  runRender(state, [](const qz::Dictionary& report, qz::OutputStream& out) {
    qz::renderReportHtml(kHeader, report, out);
  });
}

void BM_Baseline_TextFormat(benchmark::State& state) {
  runRender(state, [](const qz::Dictionary& report, qz::OutputStream& out) {
    qz::renderReportText(kHeader, report, out);
  });
}

void BM_TextFormatWithMarks(benchmark::State& state) {
  const qz::ReportHeader& header = levelledHeaderOf(static_cast<std::size_t>(state.range(0)));
  runRender(state, [&](const qz::Dictionary& report, qz::OutputStream& out) {
    qz::renderReportText(header, report, out);
  });
}

BENCHMARK(BM_HtmlPage)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_TextFormat)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFormatWithMarks)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
