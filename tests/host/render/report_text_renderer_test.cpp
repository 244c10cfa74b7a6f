// The text format: one titled section per item, showing what each item has.
#include "host/render/report_text_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "host/render/line_levels.h"
#include "tests/host/support/recording_output_stream.h"
#include "tests/support/dictionary_of.h"

namespace qz {
namespace {

using qztest::dictionaryOf;

Dictionary reportWith(List items) {
  Dictionary report;
  report.set(u"_items", std::move(items));
  report.set(u"_splitPercentage", Number(0.2F));
  return report;
}

Dictionary fileItem() {
  return dictionaryOf({{u"_name", u"mail_log_description"},
                       {u"source", u"/var/log/mail.log"},
                       {u"description", u"mail_log_description"},
                       {u"path", u"/var/log/mail.log"},
                       {u"size", u"5.1 KB"},
                       {u"byteSize", Number(std::uint64_t{5120})},
                       {u"lastModified", Date{1797954397.5}},
                       {u"contents", u"line one\nline two"}});
}

TEST(ReportTextRendererTest, AFullItemShowsTitleValuesAndContents) {
  EXPECT_EQ(renderReportText(reportWith({fileItem()})),
            "Logs report: 1 item\n"
            "\n"
            "=== Mail Log ===\n"
            "Source:        /var/log/mail.log\n"
            "Size:          5.1 KB\n"
            "Byte size:     5120\n"
            "Last modified: 2026-12-22 15:46:37 UTC\n"
            "\n"
            "line one\n"
            "line two\n");
}

TEST(ReportTextRendererTest, ItemsLackingKeysShowWhatTheyHave) {
  // A file item whose attributes could not be read ends after "path".
  Dictionary truncated = dictionaryOf({{u"_name", u"panic_log_description"},
                                       {u"source", u"/reports/a.panic"},
                                       {u"description", u"panic_log_description"},
                                       {u"path", u"/reports/a.panic"}});
  // A system log item without a time stamp, its contents empty.
  Dictionary undated = dictionaryOf({{u"_name", u"kernel_log_description"},
                                     {u"source", u"/var/log/vek"},
                                     {u"description", u"kernel_log_description"},
                                     {u"path", u"/var/log/vek"},
                                     {u"size", u"0 bytes"},
                                     {u"byteSize", Number(std::uint64_t{0})},
                                     {u"contents", u""}});
  EXPECT_EQ(renderReportText(reportWith({truncated, undated})),
            "Logs report: 2 items\n"
            "\n"
            "=== Panic Report ===\n"
            "Source:        /reports/a.panic\n"
            "\n"
            "(no contents)\n"
            "\n"
            "=== Kernel Log ===\n"
            "Source:        /var/log/vek\n"
            "Size:          0 bytes\n"
            "Byte size:     0\n"
            "\n"
            "(empty)\n");
}

TEST(ReportTextRendererTest, UnusualItemsAreShownWithoutLosingTheirValues) {
  // An unknown name key stands as its own title; a path or description that differs from
  // what it usually repeats is shown; unknown keys appear under their own name.
  Dictionary unknown = dictionaryOf({{u"_name", u"brand_new_description"},
                                     {u"source", u"/bin/tool -v"},
                                     {u"description", u"something else"},
                                     {u"path", u"/elsewhere"},
                                     {u"extra", List{Number(std::int8_t{-1}), u"x"}},
                                     {u"contents", u"tail\n"}});
  Dictionary nameless = dictionaryOf({{u"contents", Text{u'a', char16_t{0xD800}, u'b'}}});
  const std::string text = renderReportText(reportWith({unknown, nameless, PropertyValue(u"odd")}));
  EXPECT_EQ(text,
            "Logs report: 3 items\n"
            "\n"
            "=== brand_new_description ===\n"
            "Source:        /bin/tool -v\n"
            "Description:   something else\n"
            "Path:          /elsewhere\n"
            "extra:         [-1,\"x\"]\n"
            "\n"
            "tail\n"
            "\n"
            "=== Untitled item ===\n"
            "\n"
            "a\xEF\xBF\xBD"
            "b\n"  // the lone surrogate shows as U+FFFD
            "\n"
            "=== Item that is not a record ===\n"
            "\n"
            "odd\n");
}

// Hostile texts in every place of a section: nothing reaches the terminal raw, and line feeds
// in one-line fields cannot start a section or a line of their own.
TEST(ReportTextRendererTest, ControlCharactersInEveryFieldAreShownEscaped) {
  struct Case {
    const char* name;
    Dictionary item;
    std::string section;
  } cases[] = {
      {"a panic report whose name forges a section",
       dictionaryOf(
           {{u"_name", u"panic_log_description"},
            {u"source", u"/r/a\n\n=== Mail Log ===\nSource:        /var/log/mail.log\n.panic"},
            {u"contents", u"real\n"}}),
       "=== Panic Report ===\n"
       "Source:        /r/a\\x0a\\x0a=== Mail Log ===\\x0aSource:        "
       "/var/log/mail.log\\x0a.panic\n"
       "\n"
       "real\n"},
      {"a title and a path with controls",
       dictionaryOf({{u"_name", u"odd\x1b[2J\rname"},
                     {u"source", u"/s"},
                     {u"path", u"/p\u009b1m\x07"},
                     {u"contents", u"c"}}),
       "=== odd\\x1b[2J\\x0dname ===\n"
       "Source:        /s\n"
       "Path:          /p\\u009b1m\\x07\n"
       "\n"
       "c\n"},
      {"an unknown key and its value",
       dictionaryOf({{u"k\ney", u"v\x1b]0;t\x07\tx"}, {u"contents", u"c"}}),
       "=== Untitled item ===\n"
       "k\\x0aey:       v\\x1b]0;t\\x07\tx\n"
       "\n"
       "c\n"},
      {"contents with every kind of control",
       dictionaryOf({{u"contents", Text(u"one\r\ntwo\rthree\x1b[31m\x7f\u0085\x00\tend\n", 27)}}),
       "=== Untitled item ===\n"
       "\n"
       "one\r\ntwo\\x0dthree\\x1b[31m\\x7f\\u0085\\x00\tend\n"},
      {"a list value with a C1 control",
       dictionaryOf(
           {{u"extra", List{PropertyValue(u"\u009b"), PropertyValue(u"\n")}}, {u"contents", u"c"}}),
       "=== Untitled item ===\n"
       "extra:         [\"\\u009b\",\"\\n\"]\n"
       "\n"
       "c\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renderReportText(reportWith({c.item})), "Logs report: 1 item\n\n" + c.section);
  }
}

// A CR LF pair stays a pair, and a lone CR is escaped, wherever the renderer cuts a long
// text into pieces.
TEST(ReportTextRendererTest, ALineEndAtThePlaceALongTextIsCutStaysWhole) {
  for (std::size_t at : {8190U, 8191U, 8192U, 16383U}) {
    SCOPED_TRACE(at);
    const Text pair = Text(at, u'a') + u"\r\n" + Text(100, u'b') + u"\n";
    const Text lone = Text(at, u'a') + u"\rb\n";
    EXPECT_EQ(renderReportText(reportWith({dictionaryOf({{u"contents", pair}})})),
              "Logs report: 1 item\n\n=== Untitled item ===\n\n" + std::string(at, 'a') + "\r\n" +
                  std::string(100, 'b') + "\n");
    EXPECT_EQ(
        renderReportText(reportWith({dictionaryOf({{u"contents", lone}})})),
        "Logs report: 1 item\n\n=== Untitled item ===\n\n" + std::string(at, 'a') + "\\x0db\n");
  }
}

TEST(ReportTextRendererTest, AReportWithoutItemsSaysSo) {
  EXPECT_EQ(renderReportText(reportWith({})), "Logs report: 0 items\n");
  EXPECT_EQ(renderReportText(Dictionary{}), "Logs report: no item list\n");
  Dictionary notAList;
  notAList.set(u"_items", u"text");
  EXPECT_EQ(renderReportText(notAList), "Logs report: no item list\n");
}

// A long text goes out in pieces of bounded size, with no surrogate pair cut between two
// pieces: the writes add up to the text a whole rendering gives.
TEST(ReportTextRendererTest, ALongTextIsWrittenInBoundedPiecesThatAddUpToTheWhole) {
  struct Case {
    const char* name;
    Text contents;
    std::string expectedBody;
  } cases[] = {
      {"one-unit characters", Text(300000, u'a') + u"\n", std::string(300000, 'a') + "\n"},
      // U+1F600, a surrogate pair: four bytes each, wherever a piece would end.
      {"surrogate pairs",
       [] {
         Text t;
         for (int i = 0; i < 50001; ++i) t += u"\U0001F600";
         return t;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 50001; ++i) s += "\xF0\x9F\x98\x80";
         return s + "\n";
       }()},
      {"a lone high surrogate at the very end", Text(8191, u'b') + u"\xD800",
       std::string(8191, 'b') + "\xEF\xBF\xBD\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Dictionary report = reportWith({dictionaryOf({{u"contents", c.contents}})});
    qztest::RecordingOutputStream out;
    renderReportText(report, out);
    EXPECT_TRUE(out.text() == "Logs report: 1 item\n\n=== Untitled item ===\n\n" + c.expectedBody);
    EXPECT_LE(out.largestWrite(), 32U * 1024);
  }
}

TEST(ReportTextRendererTest, TheHeaderAndTheSummaryOpenTheReport) {
  // A file item cut to its tail, a store item and a command item.
  const Dictionary report =
      reportWith({dictionaryOf({{u"_name", u"mail_log_description"},
                                {u"source", u"/var/log/mail.log"},
                                {u"path", u"/var/log/mail.log"},
                                {u"size", u"5.1 KB"},
                                {u"byteSize", Number(std::uint64_t{5120})},
                                {u"lastModified", Date{1797954397}},
                                {u"contents", u"...\nsmtpd: delivered\n"}}),
                  dictionaryOf({{u"_name", u"vek_messages_description"},
                                {u"source", u"/var/log/vek"},
                                {u"size", u"31 bytes"},
                                {u"contents", u"Dec 22 15:46:37 backup: started"}}),
                  dictionaryOf({{u"_name", u"ioreg_output_description"},
                                {u"source", u"/usr/sbin/ioreg -lxw0"},
                                {u"size", u"8 bytes"},
                                {u"contents", u"+-o Root"}})});
  // A host name with an escape sequence in it reaches the terminal in its visible form.
  const ReportHeader header{
      u"qzreport", u"0.1", u"build-7\x1B]0;x\x07", u"6.1.0-27-amd64", u"2026-12-22T15:46:37Z",
      u"native",   u""};
  StringOutputStream out;
  renderReportText(header, report, out);
  EXPECT_EQ(out.text(),
            "Program:          qzreport\n"
            "Version:          0.1\n"
            "Host name:        build-7\\x1b]0;x\\x07\n"
            "Kernel release:   6.1.0-27-amd64\n"
            "Report time:      2026-12-22T15:46:37Z\n"
            "System log store: native\n"
            "Store location:\n"
            "\n"
            "Summary\n"
            "Item             Size      Last modified     Cut  Source\n"
            "Mail Log         5.1 KB    2026-12-22 15:46  cut  /var/log/mail.log\n"
            "System Log       31 bytes                         /var/log/vek\n"
            "Device Registry  8 bytes                          /usr/sbin/ioreg -lxw0\n"
            "\n"
            "Logs report: 3 items\n"
            "\n"
            "=== Mail Log ===\n"
            "Source:        /var/log/mail.log\n"
            "Size:          5.1 KB\n"
            "Byte size:     5120\n"
            "Last modified: 2026-12-22 15:46:37 UTC\n"
            "\n"
            "...\n"
            "smtpd: delivered\n"
            "\n"
            "=== System Log ===\n"
            "Source:        /var/log/vek\n"
            "Size:          31 bytes\n"
            "\n"
            "Dec 22 15:46:37 backup: started\n"
            "\n"
            "=== Device Registry ===\n"
            "Source:        /usr/sbin/ioreg -lxw0\n"
            "Size:          8 bytes\n"
            "\n"
            "+-o Root\n");
}

// A header whose coverage gives the runs of levels of the system log item's lines.
ReportHeader headerWithLevels(LevelRuns runs, Text key = u"vek_messages_description") {
  ReportHeader header;
  ItemCoverage coverage;
  coverage.key = std::move(key);
  coverage.kept = 1;
  coverage.levelRuns = std::move(runs);
  header.coverage.push_back(std::move(coverage));
  return header;
}

// What follows the fields of a report's one system log item, rendered with `header`.
std::string contentsShown(const ReportHeader& header, PropertyValue contents,
                          std::size_t* largestWrite = nullptr) {
  const Dictionary report = reportWith(
      {dictionaryOf({{u"_name", u"vek_messages_description"}, {u"contents", contents}})});
  qztest::RecordingOutputStream out;
  renderReportText(header, report, out);
  if (largestWrite != nullptr) *largestWrite = out.largestWrite();
  const std::string opening = "=== System Log ===\n\n";
  const std::size_t at = out.text().find(opening);
  return at == std::string::npos ? "(no section)" : out.text().substr(at + opening.size());
}

// Each line of the contents starts with its mark, on the lines the page counts: a line feed
// ends a line (the CR of a CR LF pair with it), a final one starts no empty line, and a lone
// CR or any other control stays escaped inside its line, so it can neither fake a mark nor
// start a line without one.
TEST(ReportTextRendererTest, EachLineOfAnItemWithLevelsStartsWithItsMark) {
  struct Case {
    const char* name;
    PropertyValue contents;
    LevelRuns runs;
    std::string shown;
  };
  const Case cases[] = {
      {"every level and none",
       u"a\nb\nc\nd\ne\nf\ng\nh\ni\n",
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {-1, 1}},
       "E a\nE b\nE c\nE d\nW e\n  f\n  g\n  h\n  i\n"},
      {"runs of several lines", u"a\nb\nc\nd\n", {{3, 2}, {4, 2}}, "E a\nE b\nW c\nW d\n"},
      {"runs shorter than the text, no final line feed", u"a\nb\nc", {{4, 1}}, "W a\n  b\n  c\n"},
      {"runs longer than the text", u"a\n", {{2, 1}, {4, 5}}, "E a\n"},
      {"a cut text's marker line", u"...\nx\n", {{-1, 1}, {3, 1}}, "  ...\nE x\n"},
      {"empty lines, the last one ended",
       u"\n\nx\n\n",
       {{4, 1}, {3, 1}, {6, 1}, {0, 1}},
       "W \nE \n  x\nE \n"},
      {"a lone CR and a CR LF pair",
       u"a\rE b\r\nc\r",
       {{6, 1}, {2, 1}},
       "  a\\x0dE b\r\nE c\\x0d\n"},
      {"other controls that move a terminal's cursor",
       Text(u"a\v\fW x\u0085y\x1b[1GE z\x00\n", 17),
       {{6, 1}},
       "  a\\x0b\\x0cW x\\u0085y\\x1b[1GE z\\x00\n"},
      {"a line separator, which ends no line here nor on the page",
       u"a\u2028b\n",
       {{4, 1}},
       "W a\u2028b\n"},
      {"contents that are not a text", Number(std::uint64_t{42}), {{0, 1}}, "E 42\n"},
      {"empty contents", u"", {{3, 1}}, "(empty)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(contentsShown(headerWithLevels(c.runs), c.contents), c.shown);
  }
}

// Wherever a long text is cut into pieces (after a line feed, between a CR and its LF, inside
// a line), each line keeps its one mark, and the writes stay bounded.
TEST(ReportTextRendererTest, MarksLandOnTheirLinesWhereverALongTextIsCut) {
  const LevelRuns runs = {{3, 1}, {4, 1}, {6, 1}};
  for (std::size_t at : {8190U, 8191U, 8192U, 8193U}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(contentsShown(headerWithLevels(runs), Text(at, u'a') + u"\r\nb\nc\n"),
              "E " + std::string(at, 'a') + "\r\nW b\n  c\n");
    EXPECT_EQ(contentsShown(headerWithLevels(runs), Text(at, u'a') + u"\nb\rc"),
              "E " + std::string(at, 'a') + "\nW b\\x0dc\n");
  }
  Text many;
  std::string shown;
  LevelRuns alternating;
  for (int i = 0; i < 50000; ++i) {
    many += i % 2 == 0 ? u"x\n" : u"y\n";
    shown += i % 2 == 0 ? "E x\n" : "W y\n";
    alternating.emplace_back(i % 2 == 0 ? 1 : 4, 1);
  }
  std::size_t largestWrite = 0;
  EXPECT_TRUE(contentsShown(headerWithLevels(alternating), many, &largestWrite) == shown);
  EXPECT_LE(largestWrite, 32U * 1024);
}

// Only the items the coverage gives levels for are marked ("KEY#2" names the second item of
// a key), and the header says what the marks mean; a coverage without levels, or no header,
// leaves the text as it is without them.
TEST(ReportTextRendererTest, TheHeaderExplainsTheMarksOnlyWhenAnItemHasThem) {
  const Dictionary report = reportWith(
      {dictionaryOf({{u"_name", u"mail_log_description"}, {u"contents", u"mail\n"}}),
       dictionaryOf({{u"_name", u"vek_messages_description"}, {u"contents", u"one\n"}}),
       dictionaryOf({{u"_name", u"vek_messages_description"}, {u"contents", u"two\nthree\n"}}),
       PropertyValue(u"odd\n")});
  ReportHeader header = headerWithLevels({{3, 1}, {4, 1}}, u"vek_messages_description#2");
  ItemCoverage mail;
  mail.key = u"mail_log_description";
  mail.bytesShown = 5;
  mail.bytesTotal = 5;
  header.coverage.insert(header.coverage.begin(), mail);
  const std::string items =
      "Logs report: 4 items\n"
      "\n"
      "=== Mail Log ===\n"
      "\n"
      "mail\n"
      "\n"
      "=== System Log ===\n"
      "\n"
      "one\n"
      "\n"
      "=== System Log ===\n"
      "\n";
  const std::string rest =
      "\n"
      "=== Item that is not a record ===\n"
      "\n"
      "odd\n";
  const std::string summary =
      "\n"
      "Summary\n"
      "Item        Size  Last modified     Cut  Source\n"
      "Mail Log                                 \n"
      "System Log                               \n"
      "System Log                               \n"
      "(not a record)                           \n"
      "\n";
  StringOutputStream marked;
  renderReportText(header, report, marked);
  const std::string coverage =
      "Coverage:\n"
      "  Mail Log: 5 of 5 bytes\n"
      "  System Log#2: 1 message, all the selection has\n";
  EXPECT_EQ(marked.text().substr(0, marked.text().find("\nSummary")),
            coverage +
                "Marks:            E err or more urgent, W warning, at the start of a line of "
                "contents\n");
  EXPECT_NE(marked.text().find(items + "E two\nW three\n" + rest), std::string::npos)
      << marked.text();

  header.coverage[1].levelRuns.clear();
  StringOutputStream unmarked;
  renderReportText(header, report, unmarked);
  EXPECT_EQ(unmarked.text().substr(0, unmarked.text().find("\nSummary")), coverage);
  EXPECT_NE(unmarked.text().find(items + "two\nthree\n" + rest), std::string::npos)
      << unmarked.text();
  EXPECT_EQ(renderReportText(report), items + "two\nthree\n" + rest);
}

}  // namespace
}  // namespace qz
