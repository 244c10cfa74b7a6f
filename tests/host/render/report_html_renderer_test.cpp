// The HTML page as bytes: its policy names exactly its own script and style, items become
// numbered lines in blocks, and the script's data cannot end the block it sits in. What a
// browser makes of the page is tested in a browser (tests/browser).
#include "host/render/report_html_renderer.h"

#include <gtest/gtest.h>

#include "host/render/content_hash.h"
#include "tests/host/support/recording_output_stream.h"

namespace qz {
namespace {

// Renders small reports to a string and checks the bytes of the page. reportWith and itemWith
// build the report, pageOf renders it with an empty header, and between and countOf pick out or
// count pieces of the result, so a test depends on the exact markup around the piece it looks for.
// The test of the long line writes to a recording stream instead, because it also limits the size
// of a single write.
Dictionary reportWith(List items) {
  Dictionary report;
  report.set(u"_items", std::move(items));
  return report;
}

// The source is the mail log's path whatever the name, and there is no path, byteSize or
// lastModified key, so leading dots in the contents are not taken for a collector's cut.
Dictionary itemWith(Text name, PropertyValue contents) {
  Dictionary item;
  item.set(u"_name", std::move(name));
  item.set(u"source", u"/var/log/mail.log");
  item.set(u"contents", std::move(contents));
  return item;
}

std::string pageOf(const Dictionary& report) {
  StringOutputStream out;
  renderReportHtml(ReportHeader{}, report, out);
  return out.text();
}

// The text between the first `open` after `from` and the `close` after it.
std::string between(const std::string& page, const std::string& open, const std::string& close) {
  const std::size_t begin = page.find(open);
  // A missing opening gives a text that names what was sought, so the comparison in the test fails
  // with a readable reason.
  if (begin == std::string::npos) return "(no " + open + ")";
  const std::size_t end = page.find(close, begin + open.size());
  return page.substr(begin + open.size(), end - begin - open.size());
}

std::size_t countOf(const std::string& page, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = page.find(piece); at != std::string::npos; at = page.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

TEST(ReportHtmlRendererTest, ThePolicyNamesThePagesOwnScriptAndStyleAndNothingElse) {
  const std::string page = pageOf(reportWith({itemWith(u"mail_log_description", u"a")}));
  // The bare tag passes over the data block, whose script tag has attributes. The hash must cover
  // exactly the bytes between the tags, since a browser hashes the same bytes before it runs the
  // script.
  const std::string script = between(page, "<script>", "</script>");
  const std::string style = between(page, "<style>", "</style>");
  EXPECT_EQ(reportPagePolicy(), "default-src 'none'; script-src 'sha256-" + sha256Base64(script) +
                                    "'; style-src 'sha256-" + sha256Base64(style) +
                                    "'; img-src 'none'; base-uri 'none'; form-action 'none'");
  EXPECT_EQ(between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\""),
            reportPagePolicy());
  // The piece leaves out the closing bracket so that tags with attributes are counted as well.
  EXPECT_EQ(countOf(page, "<script"), 2U) << "the data block and the page's script";
  EXPECT_EQ(countOf(page, "<style"), 1U);
  EXPECT_EQ(countOf(page, "src="), 0U);
  EXPECT_EQ(countOf(page, "http"), 1U) << "only http-equiv";
}

TEST(ReportHtmlRendererTest, ContentsBecomeNumberedLinesInBlocks) {
  struct Case {
    const char* name;
    PropertyValue contents;
    std::string log;  // the item's contents as the page writes them
  };
  std::u16string many;
  for (int i = 1; i <= 201; ++i) many += u"x\n";
  std::string manyLines;
  for (int i = 1; i <= 201; ++i) {
    if (i == 201) manyLines += "</div><div class=\"chunk\">\n";
    manyLines += "<p data-n=\"" + std::to_string(i) + "\">x</p>\n";
  }
  const std::vector<Case> cases = {
      {"lines", u"one\n\nthree",
       "<p data-n=\"1\">one</p>\n<p data-n=\"2\"></p>\n<p data-n=\"3\">three</p>\n"},
      {"a final line feed ends the last line", u"one\n", "<p data-n=\"1\">one</p>\n"},
      {"one empty line", u"\n", "<p data-n=\"1\"></p>\n"},
      {"dots at the start of a text that was not cut are its text", u"...tail\nnext",
       "<p data-n=\"1\">...tail</p>\n<p data-n=\"2\">next</p>\n"},
      {"markup in a line", u"<b>&", "<p data-n=\"1\">&lt;b&gt;&amp;</p>\n"},
      {"the CR of a CR LF ends the line, a lone CR shows", u"one\r\ntwo\rthree\r",
       "<p data-n=\"1\">one</p>\n<p data-n=\"2\">two<span class=\"ctl\">\\x0d</span>three"
       "<span class=\"ctl\">\\x0d</span></p>\n"},
      {"a block per 200 lines", PropertyValue(many), manyLines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = pageOf(reportWith({itemWith(u"mail_log_description", c.contents)}));
    // Between two blocks a closing tag is followed by an opening one, so the search for two
    // closing tags in a row runs past such a boundary and returns the whole log.
    EXPECT_EQ(between(page, "<div class=\"log\"><div class=\"chunk\">\n", "</div></div>"), c.log);
  }
  // A file's tail, marked by its collector: the marker stands apart, and the title says cut.
  Dictionary tail = itemWith(u"mail_log_description", u"...\ntail");
  tail.set(u"path", u"/var/log/mail.log");
  // 5120 bytes stand against a text of 8, which together with the leading dots makes this a cut
  // item. The marker line takes number 1, so the tail itself starts at 2.
  tail.set(u"byteSize", Number(std::uint64_t{5120}));
  tail.set(u"lastModified", Date{1797954397});
  tail.set(u"contents", u"...\ntail");
  const std::string page = pageOf(reportWith({tail}));
  EXPECT_EQ(
      between(page, "<div class=\"log\"><div class=\"chunk\">\n", "</div></div>"),
      "<p data-n=\"1\"><span class=\"cut\" title=\"older lines were left out\">...</span></p>\n"
      "<p data-n=\"2\">tail</p>\n");
  EXPECT_NE(page.find("<span class=\"badge\">cut</span>"), std::string::npos);
}

TEST(ReportHtmlRendererTest, ItemsWithoutTextShowWhy) {
  Dictionary noContents;
  noContents.set(u"_name", u"panic_log_description");
  const std::string page =
      pageOf(reportWith({itemWith(u"mail_log_description", u""), noContents, u"not a record"}));
  EXPECT_EQ(countOf(page, "<section class=\"item\""), 3U);
  // An empty text and a missing contents key give different notes. The plain text among the items
  // still gets a section, with itself as the contents.
  EXPECT_NE(page.find("<p class=\"none\">(empty)</p>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"none\">(no contents)</p>"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"title\">Item that is not a record</span></h2>\n"
                      "<div class=\"log\"><div class=\"chunk\">\n<p data-n=\"1\">not a record</p>"),
            std::string::npos);
  EXPECT_EQ(countOf(page, "<a href=\"#item-"), 3U);
}

TEST(ReportHtmlRendererTest, TheScriptDataCannotEndItsBlock) {
  const std::string page = pageOf(reportWith(
      {itemWith(u"</script><script>alert(1)</script>&\u2028\u2029\xDC00\x1B", u"contents")}));
  // The name has no title, so it is shown as it stands. Angle brackets, the ampersand and the two
  // Unicode line separators become JSON escapes, which leaves no closing tag in the data. The lone
  // surrogate turns into U+FFFD, and the escape character is first spelled out as visible text,
  // whose backslash JSON then doubles.
  EXPECT_EQ(between(page, "<script type=\"application/json\" id=\"qz-data\">", "</script>"),
            "{\"items\":[{\"title\":\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)"
            "\\u003c/script\\u003e\\u0026\\u2028\\u2029\xEF\xBF\xBD\\\\x1b\",\"source\":\"/var/log/"
            "mail.log\"}]}");
}

TEST(ReportHtmlRendererTest, ALongLineIsWrittenInBoundedPiecesThatAddUpToTheWhole) {
  // One line of 100 001 surrogate pairs (U+1F600), so that slices fall everywhere.
  Text line;
  // That makes 200 002 code units and 400 004 bytes of UTF-8, about three times the largest write
  // allowed below.
  for (int i = 0; i < 100001; ++i) line += u"\U0001F600";
  std::string whole;
  for (int i = 0; i < 100001; ++i) whole += "\xF0\x9F\x98\x80";
  qztest::RecordingOutputStream out;
  renderReportHtml(ReportHeader{}, reportWith({itemWith(u"ioreg_output_description", line)}), out);
  std::string log =
      between(out.text(), "<div class=\"log\"><div class=\"chunk\">\n", "</div></div>");
  EXPECT_LE(out.largestWrite(), 128U * 1024);
  // One line, laid out in pieces of at most 1024 code units (512 pairs), 16 to a group.
  ASSERT_TRUE(log.starts_with("<p data-n=\"1\"><span class=\"pieces\"><span class=\"piece\">"));
  ASSERT_TRUE(log.ends_with("</span></span></p>\n"));
  // 100 001 pairs at 512 to a piece need 196 pieces, the last one short, and 196 pieces at 16 to a
  // group need 13 groups.
  EXPECT_EQ(countOf(log, "<span class=\"piece\">"), 196U);
  EXPECT_EQ(countOf(log, "<span class=\"pieces\">"), 13U);
  std::string text;
  for (std::size_t at = 0; at < log.size();) {
    // Tags are skipped and the text between them is collected. After the last tag find gives npos,
    // and substr then takes the rest, which is the line feed behind the paragraph; hence the line
    // feed added to the expected text.
    if (log[at] != '<') {
      const std::size_t tag = log.find('<', at);
      const std::string piece = log.substr(at, tag - at);
      EXPECT_LE(piece.size(), 512U * 4);
      text += piece;
      at = tag;
    } else {
      at = log.find('>', at) + 1;
    }
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing both texts of 400 kB.
  EXPECT_TRUE(text == whole + "\n") << "the pieces add up to the line, no pair cut";
  // A line of at most a piece's length stays as it is.
  qztest::RecordingOutputStream shortLine;
  renderReportHtml(ReportHeader{},
                   reportWith({itemWith(u"ioreg_output_description", Text(1024, u'x'))}),
                   shortLine);
  // 1024 code units are exactly one piece, the longest line that gets no spans of its own; one
  // unit more would be split.
  EXPECT_EQ(between(shortLine.text(), "<div class=\"log\"><div class=\"chunk\">\n", "</div></div>"),
            "<p data-n=\"1\">" + std::string(1024, 'x') + "</p>\n");
}

}  // namespace
}  // namespace qz
