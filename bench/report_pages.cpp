// The pages the browser benchmark opens: the HTML report of a large report (one device
// registry item of the given size, as the command item has no limit, beside a few small
// items), and a plain page holding the same contents in one <pre>.
//
//   report_page_bench_pages DIRECTORY MIB   writes DIRECTORY/report.html and plain.html
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "host/html_text.h"
#include "host/report_html_renderer.h"

namespace {

// Invented device lines of varied length; every 1000th names the rare word the benchmark
// filters for.
std::u16string deviceLines(std::size_t size) {
  std::u16string text;
  text.reserve(size + 256);
  for (std::size_t i = 0; text.size() < size; ++i) {
    const std::string n = std::to_string(i);
    std::string line = "  /sys/devices/platform/bus" + std::to_string(i % 7) + "/port" + n +
                       "  driver=gpio-demo  state=" + (i % 3 == 0 ? "active" : "idle");
    if (i % 2 == 0) line += "  serial=" + std::to_string(i * 2654435761U % 1000000007U);
    if (i % 5 == 0)
      line += "  note=\"a longer line that the page wraps when the window is narrow\"";
    if (i % 1000 == 999) line += "  flag=rareword";
    text.append(line.begin(), line.end());
    text += u'\n';
  }
  return text;
}

qz::Dictionary smallItem(const char16_t* name, const char16_t* source) {
  qz::Dictionary item;
  item.set(u"_name", name);
  item.set(u"source", source);
  item.set(u"size", u"60 bytes");
  item.set(u"byteSize", qz::Number(std::uint64_t{60}));
  item.set(u"contents", u"Dec 22 15:46:37 host daemon[412]: connection accepted\n");
  return item;
}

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
  const std::u16string contents = deviceLines(size);

  qz::Dictionary registry;
  registry.set(u"_name", u"ioreg_output_description");
  registry.set(u"source", u"/usr/sbin/ioreg -lxw0");
  registry.set(u"size", u"large");
  registry.set(u"byteSize", qz::Number(std::uint64_t{contents.size()}));
  registry.set(u"contents", contents);
  qz::Dictionary report;
  report.set(u"_items",
             qz::List{smallItem(u"vek_messages_description", u"/var/log/vek"),
                      smallItem(u"mail_log_description", u"/var/log/mail.log"), registry});
  qz::ReportHeader header{
      u"qzreport", u"0.1",         u"bench-host", u"6.1.0", u"2026-12-22T15:46:37Z",
      u"native",   u"/var/log/vek"};
  qz::StringOutputStream page;
  qz::renderReportHtml(header, report, page);

  std::string plain =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Plain</title>"
      "</head><body><pre>";
  qz::appendHtmlText(plain, contents, qz::HtmlContext::kAttribute);
  plain += "</pre></body></html>\n";

  if (!writeFile(directory + "/report.html", page.text()) ||
      !writeFile(directory + "/plain.html", plain)) {
    std::cerr << "report_page_bench_pages: cannot write to " << directory << "\n";
    return 1;
  }
  std::cout << page.text().size() << " " << plain.size() << "\n";
  return 0;
}
