// The text format's summary table: columns fitted to the rows, never wider than 80.
#include "host/render/report_summary_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qz {
namespace {

// Characters in a line of UTF-8.
std::size_t widthOf(const std::string& line) {
  std::size_t width = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted. The ellipsis, three bytes
  // long, thus counts as one.
  for (const char c : line) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return width;
}

TEST(ReportSummaryTextTest, ColumnsAreAsWideAsTheirLongestEntry) {
  const std::vector<SummaryRow> rows = {
      {u"Mail Log", u"/var/log/mail.log", u"5.1 KB", Date{1797954397}, true},
      {u"System Log", u"/var/log/vek", u"31 bytes", std::nullopt, false},
      {u"Device Registry", u"/usr/sbin/ioreg -lxw0", u"8 bytes", std::nullopt, false},
  };
  // A column is as wide as its longest entry plus two spaces: Device Registry has 15 characters,
  // so Size starts after 17. Dates are shown to the minute, and empty cells are filled so that the
  // sources line up.
  EXPECT_EQ(summaryText(rows),
            "Summary\n"
            "Item             Size      Last modified     Cut  Source\n"
            "Mail Log         5.1 KB    2026-12-22 15:46  cut  /var/log/mail.log\n"
            "System Log       31 bytes                         /var/log/vek\n"
            "Device Registry  8 bytes                          /usr/sbin/ioreg -lxw0\n");
}

TEST(ReportSummaryTextTest, LongTextsAreCutToFitEightyColumns) {
  const std::vector<SummaryRow> rows = {
      {u"File System Check Log (User) and more", u"~/Library/logs/fsck_hfs.log", u"20.5 KB",
       Date{1797954397}, true},
      {u"An \x1B[2J title", u"/Library/Logs/DiagnosticReports/kernel-2026-12-22-154637.panic",
       u"1.2 MB", std::nullopt, false},
  };
  // Titles lose their end and sources their start, which keeps the file name in view. The first
  // row fills the limit exactly: 28 + 7 + 16 + 3 + 18 characters and four gaps of two make 80. The
  // control character counts as the four characters it is shown as.
  EXPECT_EQ(summaryText(rows),
            "Summary\n"
            "Item                          Size     Last modified     Cut  Source\n"
            "File System Check Log (User…  20.5 KB  2026-12-22 15:46  cut  …logs/fsck_hfs.log\n"
            "An \\x1b[2J title              1.2 MB                          …2-22-154637.panic\n");
  std::istringstream lines(summaryText(rows));
  for (std::string line; std::getline(lines, line);) EXPECT_LE(widthOf(line), 80U) << line;
}

TEST(ReportSummaryTextTest, ACutNeverSplitsAnEscape) {
  // Escapes at every distance from the cut, in a title cut at its end and a source cut at its
  // start: each backslash shown must begin a whole escape.
  for (std::size_t filler = 0; filler < 12; ++filler) {
    SCOPED_TRACE(filler);
    const Text escapes = u"\x1B]0;T\x07\u009B\x1B";
    const std::vector<SummaryRow> rows = {
        {Text(20 + filler, u'T') + escapes + Text(20, u'T'),
         escapes + Text(50 + filler, u'a') + escapes + u"/last.panic", u"1 KB", std::nullopt,
         false},
    };
    const std::string text = summaryText(rows);
    for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 1)) {
      // Six characters hold the longest escape expected here, the one for U+009B; the others take
      // four. An escape torn by a cut would match none of the three whole forms below.
      const std::string escape = text.substr(at, 6);
      EXPECT_TRUE(escape.rfind("\\x", 0) == 0 || escape.rfind("\\u00", 0) == 0) << text;
      EXPECT_TRUE(escape.rfind("\\x1b", 0) == 0 || escape.rfind("\\x07", 0) == 0 ||
                  escape.rfind("\\u009b", 0) == 0)
          << text;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(widthOf(line), 80U) << line;
  }
}

TEST(ReportSummaryTextTest, NoItemsLeaveTheHeadingAlone) {
  // With no rows the columns shrink to their headings, except for the date, which keeps its 16
  // characters.
  EXPECT_EQ(summaryText({}), "Summary\nItem  Size  Last modified     Cut  Source\n");
}

}  // namespace
}  // namespace qz
