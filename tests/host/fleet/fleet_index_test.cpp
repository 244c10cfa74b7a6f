// The fleet index over a folder of real files: one row per JSON file, damaged and foreign
// ones listed as such, sorted by what needs a look, each report's page made beside it, the
// summary valid JSON with the same rows.
#include "host/fleet/fleet_index.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/text/utf8.h"
#include "host/fleet/saved_report.h"
#include "host/render/findings_section.h"
#include "host/render/report_html_renderer.h"
#include "tests/host/support/json_reader.h"
#include "tests/support/temp_dir.h"

namespace qz::fleet {
namespace {

// A file that is missing or cannot be opened reads as an empty text, with no failure raised; the
// check below that a damaged report gets no page rests on this.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A report as the JSON format writes it, with what the index reads.
std::string report(const std::string& host, const std::string& extraHeader = "",
                   const std::string& findings = "", int items = 2, int cut = 0) {
  // `extraHeader` goes straight after the last header member, so it must bring its own leading
  // comma, as `, "catalogue": "linux"` does. The mail log item is added whatever `items` is, so 3
  // gives a report of 4 items.
  std::string json = R"({"reportHeader": {"program": "qzreport", "version": "0.1", "hostName": ")" +
                     host +
                     R"(", "reportTime": "2026-12-22T15:46:37Z", "systemLogStore": "journal")" +
                     extraHeader + "},\n  \"_items\": [";
  // The first `cut` items begin with a line of nothing but three dots, which marks contents as
  // cut. The mail item begins with "...resumed" and must not be counted. Its `byteSize` of 13 is
  // its length in UTF-8: 10 for "...resumed", 1 for the line end and 2 for the accented letter.
  for (int i = 0; i < items; ++i) {
    json += std::string(i > 0 ? ", " : "") +
            R"({"_name": "vek_messages_description", "path": "/var/log/vek", "contents": ")" +
            (i < cut ? "...\\n" : "") + "line\\n\"}";
  }
  // A whole file whose first line begins with dots was not cut.
  json += std::string(items > 0 ? ", " : "") +
          R"({"_name": "mail_log_description", "path": "/var/log/mail.log", "byteSize": 13,)"
          R"( "lastModified": "2026-12-22T15:46:37Z", "contents": "...resumed\n\u00e9"})";
  json += "]";
  // Without findings the member is left out altogether, not written as an empty list; that is how
  // db-1 comes to have no counts instead of four zeros.
  if (!findings.empty()) json += ", \"findings\": [" + findings + "]";
  return json + ", \"_splitPercentage\": 0.2}\n";
}

// A finding as the JSON format writes it.
std::string finding(const char* severity) {
  return std::string(R"({"rule": "oom-kill", "title": "Out of memory", "severity": ")") + severity +
         R"(", "count": 3, "first": {"item": 1, "itemTitle": "System Log", "line": 1},)"
         R"( "last": {"item": 1, "itemTitle": "System Log", "line": 1}, "details": [],)"
         R"( "hint": "check memory"})";
}

// The header of the index itself. Its time is a day later than the reports' own, so a row showing
// the wrong one of the two would be noticed.
ReportHeader madeBy() {
  ReportHeader header;
  header.program = u"qzreport";
  header.version = u"0.1";
  header.reportTime = u"2026-12-23T00:00:00Z";
  return header;
}

// Sixteen files, of which eleven become rows. The five that must not are the run that ended `ok`,
// the two whose names do not end in `.json`, the index's own `index.json` and the report two
// folders down.
struct Folder {
  qztest::TempDir dir;
  Folder() {
    dir.writeFile("web-1/report.json", report("web-1"));
    dir.writeFile("web-2/report.json",
                  report("web-2", "", finding("warning") + "," + finding("critical")));
    dir.writeFile("web-3/report.json", report("web-3", R"(, "catalogue": "linux")",
                                              finding("warning") + "," + finding("warning")));
    dir.writeFile("db-1/report.json",
                  report("db-1", R"(, "redaction": "yes: ipv4, host")", "", 3, 2));
    // The 170 bytes kept end just after the first item's `"_name": `, so the header is complete
    // and the host name can still be read before the text breaks off.
    dir.writeFile("db-2/report.json", report("db-2", "", "", 1, 0).substr(0, 170));
    dir.writeFile("db-3/run.json",
                  R"({"qzreportRun": {"host": "db-3", "status": "failed", "exitStatus": 1,)"
                  R"( "error": "qzreport: no reporter module found"}})");
    dir.writeFile("web-1/run.json", R"({"qzreportRun": {"host": "web-1", "status": "ok"}})");
    dir.writeFile("list.json", "[1, 2]");
    dir.writeFile("other.json", R"({"name": "not ours"})");
    dir.writeFile("header-text.json", R"({"reportHeader": "hostName"})");
    // The literal is split after `\x7f` because the E that follows is a hex digit and would be
    // taken into the escape. The length of 9 is needed because the bytes hold zeros: without it
    // the string would stop after 7.
    dir.writeFile("binary.json", std::string("\x7f"
                                             "ELF\x02\x01\x01\0\0",
                                             9));
    dir.writeFile("empty.json", "");
    dir.writeFile("notes.txt", "not JSON by name");
    dir.writeFile(".report.json.a1b2c3", "a report being written");
    // This text is no JSON, so if the index read its own summary as a report, one more damaged row
    // would appear.
    dir.writeFile("index.json", "the index's own summary");
    dir.writeFile("deep/er/report.json", report("too-deep"));
  }
};

// Keeps the rows' order, so that one comparison checks both which files have a row and how they
// are sorted.
std::vector<std::string> filesOf(const std::vector<IndexRow>& rows) {
  std::vector<std::string> files;
  for (const IndexRow& row : rows) files.push_back(row.file);
  return files;
}

TEST(FleetIndexTest, EveryJsonFileIsARowSortedByWhatNeedsALookFirst) {
  Folder folder;
  auto read = readFleetRows(folder.dir.path());
  ASSERT_TRUE(read) << read.error();
  const std::vector<IndexRow>& rows = *read;
  // Rank comes before names: db-2 stands after empty.json, though its path sorts first, because a
  // row without a host name precedes one that has it. web-2 and web-3 hold two findings each, so
  // it is the severity that puts web-2 ahead, not the number.
  EXPECT_EQ(filesOf(rows), (std::vector<std::string>{
                               "db-3/run.json",      // the failed run
                               "binary.json",        // damaged, by host name (none) then file
                               "empty.json",         //
                               "db-2/report.json",   // damaged after its header
                               "web-2/report.json",  // a critical finding
                               "web-3/report.json",  // two warnings
                               "db-1/report.json",   // items cut
                               "web-1/report.json",  // nothing to see
                               "header-text.json",   // foreign
                               "list.json",          //
                               "other.json",         //
                           }));
  // Throws for a missing row because a fatal gtest assertion can only be used in a function
  // returning void, and there would be no row to return a reference to.
  const auto row = [&](const std::string& file) -> const ReportDigest& {
    for (const IndexRow& r : rows) {
      if (r.file == file) return r.digest;
    }
    throw std::runtime_error("no row " + file);
  };
  EXPECT_EQ(row("db-3/run.json").kind, DigestKind::kFailedRun);
  EXPECT_EQ(row("db-3/run.json").hostName, u"db-3");
  EXPECT_EQ(row("db-3/run.json").problem, u"qzreport: no reporter module found");
  EXPECT_EQ(row("db-2/report.json").kind, DigestKind::kDamaged);
  EXPECT_EQ(row("db-2/report.json").hostName, u"db-2") << "what was read before the fault";
  // Only the start is compared: the byte is the length of the shortened file, while the reason
  // after it is left open.
  EXPECT_TRUE(row("db-2/report.json").problem.starts_with(u"not valid JSON at byte 170: "));
  EXPECT_EQ(row("empty.json").problem, u"not valid JSON at byte 0: no value");
  EXPECT_EQ(row("binary.json").problem, u"not valid JSON at byte 0: no JSON value here");
  EXPECT_EQ(row("list.json").problem, u"not a report: no JSON object");
  EXPECT_EQ(row("other.json").problem, u"not a report: no \"reportHeader\" object");
  EXPECT_EQ(row("header-text.json").problem, u"not a report: its \"reportHeader\" is no object");

  const ReportDigest& web2 = row("web-2/report.json");
  EXPECT_EQ(web2.kind, DigestKind::kReport);
  EXPECT_EQ(web2.reportTime, u"2026-12-22T15:46:37Z");
  EXPECT_EQ(web2.systemLogStore, u"journal");
  // The slots run from the most severe down, critical first and warning third. Each finding counts
  // once: its own `count` of 3 is not added up, or the slots would hold 3 and 3.
  EXPECT_EQ(web2.findings, (std::array<std::uint64_t, 4>{1, 0, 1, 0}));
  // A header without a `redaction` member leaves this unset, which is not the same as false.
  EXPECT_EQ(web2.redacted, std::nullopt);
  EXPECT_EQ(row("web-3/report.json").catalogue, u"linux");
  const ReportDigest& db1 = row("db-1/report.json");
  EXPECT_EQ(db1.redacted, true);
  EXPECT_EQ(db1.items, 4U);
  EXPECT_EQ(db1.itemsCut, 2U);
  EXPECT_EQ(db1.findings, std::nullopt) << "a report without findings says nothing of them";
}

TEST(FleetIndexTest, TheIndexMakesEachReportsPageAndOnePageAndOneSummary) {
  Folder folder;
  auto built = buildFleetIndex(folder.dir.path(), madeBy());
  ASSERT_TRUE(built) << built.error();
  const IndexResult& index = *built;
  for (const IndexRow& row : index.rows) {
    SCOPED_TRACE(row.file);
    const bool isReport = row.digest.kind == DigestKind::kReport;
    EXPECT_EQ(row.page.has_value(), isReport);
    if (!isReport) continue;
    // The page is the one the renderer makes of the saved report.
    auto saved = loadSavedReport(folder.dir.pathOf(row.file));
    ASSERT_TRUE(saved) << saved.error();
    SavedReport& report = *saved;
    // The findings are taken out of the saved report first, as the renderer wants them as an
    // argument of their own.
    const std::vector<findings::Finding> found = takeSavedFindings(report.report);
    StringOutputStream expected;
    renderReportHtml(report.header, report.report, found, expected);
    EXPECT_EQ(readFile(folder.dir.pathOf(*row.page)), expected.text());
  }
  EXPECT_EQ(readFile(folder.dir.pathOf("db-2/report.html")), "") << "no page for a damaged one";
  EXPECT_NE(readFile(folder.dir.pathOf("web-2/report.html")).find("Out of memory"),
            std::string::npos)
      << "the findings saved with a report are on its page";

  const std::string page = readFile(index.pagePath);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n"));
  // The link is relative to the index page, so the folder can be moved or copied with its links
  // intact.
  EXPECT_NE(page.find("<a href=\"./web-2/report.html\">web-2</a>"), std::string::npos);
  EXPECT_NE(page.find("qzreport: no reporter module found"), std::string::npos);

  const std::optional<qztest::JsonValue> summary = qztest::parseJson(readFile(index.summaryPath));
  ASSERT_TRUE(summary.has_value());
  const qztest::JsonValue* machines = summary->member(u"machines");
  ASSERT_NE(machines, nullptr);
  // Fatal, because the loop below indexes `elements` by the rows' positions.
  ASSERT_EQ(machines->elements.size(), index.rows.size());
  for (std::size_t i = 0; i < index.rows.size(); ++i) {
    EXPECT_EQ(machines->elements[i].member(u"file")->string,
              platform::decodeUtf8Strict(index.rows[i].file).value());
  }
  // Position 4 is web-2 in the sorted order: db-3, binary.json, empty.json and db-2 come before
  // it.
  const qztest::JsonValue& web2 = machines->elements[4];
  EXPECT_EQ(web2.member(u"state")->string, u"look");
  EXPECT_EQ(web2.member(u"findings")->member(u"critical")->number, "1");
  // A value the report lacks is written as null, so the member is there in the row all the same.
  EXPECT_EQ(web2.member(u"catalogue")->kind, qztest::JsonValue::Kind::kNull);
  // The three are binary.json, empty.json and db-2; neither the failed run nor the three foreign
  // files count as damaged.
  EXPECT_EQ(summary->member(u"fleetIndex")->member(u"damaged")->number, "3");
}

TEST(FleetIndexTest, HostileNamesAndTextsStayTextAndLinksStayRelative) {
  qztest::TempDir dir;
  // The name holds a scheme with its colon, quotes, a tag, a line end and a byte that is not
  // UTF-8, all of which a POSIX file name may contain.
  const std::string name = "javascript:alert(1) \"<b>\n\xff.json";
  dir.writeFile(name, report("<img src=x onerror=alert(1)>\\u001b[2J"));
  auto built = buildFleetIndex(dir.path(), madeBy());
  ASSERT_TRUE(built) << built.error();
  const std::string page = readFile(built->pagePath);
  // The leading `./` and the encoded colon each keep a browser from taking the name for a
  // `javascript:` address. The bytes are encoded one by one, so 0xFF becomes %FF without having to
  // be a character. The escape character of the host name is shown as visible text.
  EXPECT_NE(page.find("<a href=\"./javascript%3Aalert%281%29%20%22%3Cb%3E%0A%FF.html\">"
                      "&lt;img src=x onerror=alert(1)&gt;<span class=\"ctl\">\\x1b</span>[2J</a>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // The summary has to stay valid JSON although the file name holds a line end and a byte that
  // UTF-8 does not allow.
  EXPECT_TRUE(qztest::parseJson(readFile(built->summaryPath)).has_value());
}

TEST(FleetIndexTest, AFolderThatCannotBeListedIsOneError) {
  qztest::TempDir dir;
  auto built = buildFleetIndex(dir.pathOf("missing"), madeBy());
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "cannot list the folder '" + dir.pathOf("missing") + "'");
}

}  // namespace
}  // namespace qz::fleet
