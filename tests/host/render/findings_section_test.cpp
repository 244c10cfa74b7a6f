// The findings in each format from findings made by hand: the text section (controls in a
// detail shown, not obeyed), the JSON form and its reading back, and the page's section,
// whose hostile texts stay text, whose links name the marked lines, and whose style is named
// in the policy only when there are findings.
#include "host/render/findings_section.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text/utf8.h"
#include "host/output/output_stream.h"
#include "host/render/content_hash.h"
#include "host/render/page/report_page_assets.h"
#include "host/render/report_html_renderer.h"
#include "host/render/report_json_writer.h"

namespace {

using findings::Finding;
using findings::LinePlace;
using findings::Severity;
using qz::Dictionary;
using qz::List;
using qz::PropertyValue;

Dictionary reportOfTwoItems() {
  List items;
  for (const char16_t* name : {u"vek_messages_description", u"install_log_description"}) {
    Dictionary item;
    item.set(u"_name", platform::Text(name));
    item.set(u"source", platform::Text(u"/var/log/x"));
    item.set(u"contents", platform::Text(u"one\ntwo\nthree\n"));
    items.emplace_back(std::move(item));
  }
  Dictionary report;
  report.set(u"_items", std::move(items));
  return report;
}

std::vector<Finding> hostileFindings() {
  Finding oom;
  oom.ruleId = "oom-kill";
  oom.title = u"The out-of-memory killer ended a process";
  oom.severity = Severity::kCritical;
  oom.count = 2;
  oom.first = LinePlace{0, 1};
  oom.last = LinePlace{1, 3};
  oom.details = {u"<script>window.x=1</script> (pid 1)", u"bell\u0007 \u001b[2J (pid 2)"};
  oom.hint = u"Check & see.";
  Finding once;
  once.ruleId = "no-space";
  once.title = u"No space left on a device";
  once.severity = Severity::kError;
  once.count = 1;
  once.first = once.last = LinePlace{1, 2};
  return {oom, once};
}

TEST(FindingsSectionTest, TheTextSectionShowsControlsAndNamesEachPlace) {
  const Dictionary report = reportOfTwoItems();
  EXPECT_EQ(qz::findingsText(hostileFindings(), qz::reportSummary(report)),
            "Findings: 2\n"
            "[critical] The out-of-memory killer ended a process: 2 lines (oom-kill)\n"
            "  First:  System Log, line 1\n"
            "  Last:   Install Log, line 3\n"
            "  Detail: <script>window.x=1</script> (pid 1), bell\\x07 \\x1b[2J (pid 2)\n"
            "  Hint:   Check & see.\n"
            "[error] No space left on a device: 1 line (no-space)\n"
            "  First:  Install Log, line 2\n"
            "\n");
}

TEST(FindingsSectionTest, TheJsonFormReadsBackAsTheSameFindings) {
  const std::vector<Finding> found = hostileFindings();
  Dictionary saved = reportOfTwoItems();
  saved.set(platform::Text(qz::kFindingsJsonKey),
            qz::findingsValue(found, qz::reportSummary(saved)));
  EXPECT_THAT(qz::jsonText(saved, qz::JsonLayout::kCompact),
              testing::HasSubstr(
                  "\"findings\":[{\"rule\":\"oom-kill\",\"title\":\"The out-of-memory killer "
                  "ended a process\",\"severity\":\"critical\",\"count\":2,\"first\":{\"item\":1,"
                  "\"itemTitle\":\"System Log\",\"line\":1},\"last\":{\"item\":2,\"itemTitle\":"
                  "\"Install Log\",\"line\":3},\"details\":["));
  EXPECT_EQ(qz::takeSavedFindings(saved), found);
  EXPECT_EQ(saved.find(u"findings"), nullptr);

  // A member of that name that this program did not write stays, and gives no findings.
  Dictionary foreign = reportOfTwoItems();
  foreign.set(u"findings", List{PropertyValue(platform::Text(u"not a finding"))});
  EXPECT_TRUE(qz::takeSavedFindings(foreign).empty());
  EXPECT_NE(foreign.find(u"findings"), nullptr);
}

TEST(FindingsSectionTest, ThePageLinksToMarkedLinesAndKeepsHostileTextsAsText) {
  const Dictionary report = reportOfTwoItems();
  qz::StringOutputStream out;
  qz::renderReportHtml(qz::ReportHeader{}, report, hostileFindings(), out);
  const std::string& page = out.text();
  EXPECT_THAT(page, testing::HasSubstr("&lt;script&gt;window.x=1&lt;/script&gt; (pid 1)"));
  EXPECT_THAT(page, testing::Not(testing::HasSubstr("<script>window")));
  EXPECT_THAT(page, testing::HasSubstr("<a href=\"#item-2-line-3\">Install Log, line 3</a>"));
  EXPECT_THAT(page,
              testing::HasSubstr("<p data-n=\"1\" id=\"item-1-line-1\" class=\"finding\">one</p>"));
  EXPECT_THAT(page,
              testing::HasSubstr("<p data-n=\"2\" id=\"item-2-line-2\" class=\"finding\">two</p>"));
  EXPECT_THAT(page, testing::HasSubstr("<p data-n=\"2\">two</p>")) << "item 1's line 2";
  EXPECT_THAT(page, testing::HasSubstr("Check &amp; see."));
  const std::string styleHash = "'sha256-" + qz::sha256Base64(qz::kReportFindingsStyle) + "'";
  EXPECT_THAT(page, testing::HasSubstr(styleHash));
  EXPECT_THAT(page, testing::HasSubstr("<style>" + std::string(qz::kReportFindingsStyle)));

  // Without findings: the page as before, its policy naming one style.
  qz::StringOutputStream plain;
  qz::renderReportHtml(qz::ReportHeader{}, report, {}, plain);
  qz::StringOutputStream old;
  qz::renderReportHtml(qz::ReportHeader{}, report, old);
  EXPECT_EQ(plain.text(), old.text());
  EXPECT_THAT(plain.text(), testing::Not(testing::HasSubstr(styleHash)));
  EXPECT_THAT(plain.text(), testing::Not(testing::HasSubstr("qz-findings")));
}

}  // namespace
