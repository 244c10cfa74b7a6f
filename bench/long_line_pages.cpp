// The pages of the long-line benchmark (long_line_page_bench.py): the HTML report of one
// command item whose output is a single line of the given size, and of the same bytes broken
// into lines of 64, for two kinds of text: plain words, and a control character before every
// letter, which the page marks up one by one.
//
//   long_line_pages DIRECTORY KIB   writes DIRECTORY/{words,controls}-{one,lines}.html
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/support/device_report.h"
#include "host/render/report_html_renderer.h"

namespace {

bool writePage(const std::string& path, const std::u16string& contents) {
  const qz::ReportHeader header{
      u"qzreport", u"0.1",         u"bench-host", u"6.1.0", u"2026-12-22T15:46:37Z",
      u"native",   u"/var/log/vek"};
  qz::StringOutputStream page;
  qz::renderReportHtml(header, qzbench::deviceReport(contents), page);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << page.text();
  out.close();
  return static_cast<bool>(out);
}

// `size` code units of `unit` repeated, as one line or broken into lines of 64 (a line feed
// in place of every 64th unit, so both hold as many code units).
std::u16string textOf(std::u16string_view unit, std::size_t size, bool lines) {
  std::u16string text;
  text.reserve(size);
  while (text.size() < size) text += unit;
  text.resize(size);
  if (lines) {
    for (std::size_t i = 63; i < text.size(); i += 64) text[i] = u'\n';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: long_line_pages DIRECTORY KIB\n";
    return 2;
  }
  const std::string directory = argv[1];
  const std::size_t size = std::strtoull(argv[2], nullptr, 10) << 10;
  const struct {
    const char* name;
    std::u16string_view unit;
  } kinds[] = {{"words", u"kernel: usb 1-2 new device found "}, {"controls", u"\x01a"}};
  for (const auto& kind : kinds) {
    for (const bool lines : {false, true}) {
      const std::string path = directory + "/" + kind.name + (lines ? "-lines.html" : "-one.html");
      if (!writePage(path, textOf(kind.unit, size, lines))) {
        std::cerr << "long_line_pages: cannot write " << path << "\n";
        return 1;
      }
    }
  }
  return 0;
}
