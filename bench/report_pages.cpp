// The pages the browser benchmark opens: the HTML report of a large report (one device
// registry item of the given size, as the command item has no limit, beside a few small
// items), the same report with levels for the large item's lines (one in 20 err, one in 7
// warning, as the severity marks show them), and a plain page holding the same contents in
// one <pre>.
//
//   report_page_bench_pages DIRECTORY MIB   writes DIRECTORY/report.html, levels.html and
//                                           plain.html
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/support/device_report.h"
#include "host/render/html_text.h"
#include "host/render/item_coverage.h"
#include "host/render/report_html_renderer.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: report_page_bench_pages DIRECTORY MIB\n";
    return 2;
  }
  const std::string directory = argv[1];
  const std::size_t size = std::strtoull(argv[2], nullptr, 10) << 20;
  const std::u16string contents = qzbench::deviceLines(size);
  const qz::Dictionary report = qzbench::deviceReport(contents);
  qz::ReportHeader header{
      u"qzreport", u"0.1",         u"bench-host", u"6.1.0", u"2026-12-22T15:46:37Z",
      u"native",   u"/var/log/vek"};
  qz::StringOutputStream page;
  qz::renderReportHtml(header, report, page);
  // The levels of the large item's lines, in runs as the module gives them.
  qz::ReportHeader levelled = header;
  levelled.coverage = {qzbench::deviceLevels(contents)};
  qz::StringOutputStream levelsPage;
  qz::renderReportHtml(levelled, report, levelsPage);

  std::string plain =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Plain</title>"
      "</head><body><pre>";
  // Line by line: the escape shows a line feed inside a text as a control character.
  for (std::size_t begin = 0; begin < contents.size();) {
    std::size_t end = contents.find(u'\n', begin);
    if (end == std::u16string::npos) end = contents.size();
    qz::appendHtmlText(plain, std::u16string_view(contents).substr(begin, end - begin),
                       qz::HtmlContext::kAttribute);
    plain += '\n';
    begin = end + 1;
  }
  plain += "</pre></body></html>\n";

  if (!writeFile(directory + "/report.html", page.text()) ||
      !writeFile(directory + "/levels.html", levelsPage.text()) ||
      !writeFile(directory + "/plain.html", plain)) {
    std::cerr << "report_page_bench_pages: cannot write to " << directory << "\n";
    return 1;
  }
  std::cout << page.text().size() << " " << plain.size() << "\n";
  return 0;
}
