// Writes the HTML page of a report given as JSON, for the browser tests: the report in the
// JSON format's own shape ({"reportHeader": {...}, "_items": [...]}), so a test can state
// every text of its fixture, lone surrogates and control characters included, in one file.
// A number under "lastModified" is a date in seconds since 1970; other numbers are
// unsigned integers. A "findings" list (the JSON format's) is shown as the page's findings.
//
//   report_page_maker REPORT.json PAGE.html
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/render/findings_section.h"
#include "host/render/item_coverage.h"
#include "host/render/report_html_renderer.h"
#include "tests/host/support/json_reader.h"

namespace {

using qztest::JsonValue;

qz::PropertyValue valueOf(const JsonValue& json, std::u16string_view key);

qz::Dictionary dictionaryOf(const JsonValue& json) {
  qz::Dictionary dictionary;
  for (const qztest::JsonMember& member : json.members) {
    dictionary.set(member.name, valueOf(member.value, member.name));
  }
  return dictionary;
}

qz::PropertyValue valueOf(const JsonValue& json, std::u16string_view key) {
  switch (json.kind) {
    case JsonValue::Kind::kString:
      return json.string;
    case JsonValue::Kind::kNumber:
      if (key == u"lastModified") return qz::Date{std::stod(json.number)};
      return qz::Number(std::stoull(json.number));
    case JsonValue::Kind::kArray: {
      qz::List list;
      for (const JsonValue& element : json.elements) list.push_back(valueOf(element, u""));
      return list;
    }
    case JsonValue::Kind::kObject:
      return dictionaryOf(json);
    case JsonValue::Kind::kNull:
    case JsonValue::Kind::kBool:
      break;
  }
  throw std::runtime_error("the fixture holds a value a report cannot hold");
}

qz::ReportHeader headerOf(const JsonValue& json) {
  qz::ReportHeader header;
  for (const qz::HeaderField& field : qz::kHeaderFields) {
    if (const JsonValue* text = json.member(field.key)) header.*field.text = text->string;
  }
  // What the items cover, with their lines' levels ("lineLevels"), as the JSON format has it.
  if (const JsonValue* coverage = json.member(u"coverage")) {
    qz::Dictionary facts;
    facts.set(u"items", dictionaryOf(*coverage));
    const qz::PropertyValue wrapped(std::move(facts));
    header.coverage = qz::itemCoverageOf(&wrapped);
  }
  return header;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: report_page_maker REPORT.json PAGE.html\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::optional<JsonValue> json = qztest::parseJson(text.str());
  if (!json || json->kind != JsonValue::Kind::kObject) {
    std::cerr << "report_page_maker: " << argv[1] << " is no JSON object\n";
    return 1;
  }
  const JsonValue* headerJson = json->member(u"reportHeader");
  const qz::ReportHeader header =
      headerJson != nullptr ? headerOf(*headerJson) : qz::ReportHeader{};
  qz::Dictionary report;
  for (const qztest::JsonMember& member : json->members) {
    if (member.name != u"reportHeader") report.set(member.name, valueOf(member.value, member.name));
  }
  // Findings in the JSON format's shape are shown as the page shows found ones.
  const std::vector<findings::Finding> found = qz::takeSavedFindings(report);
  qz::StringOutputStream page;
  qz::renderReportHtml(header, report, found, page);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << page.text();
  out.close();
  if (!out) {
    std::cerr << "report_page_maker: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
