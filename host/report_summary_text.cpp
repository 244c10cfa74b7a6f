// Column widths from the rows, then each row padded and cut to them.
#include "host/report_summary_text.h"

#include <algorithm>
#include <array>

#include "host/date_text.h"
#include "host/visible_controls.h"
#include "platform/qzsupport/utf8_output.h"

namespace qz {
namespace {

// Lays out the summary table in two passes. summaryText first turns each row into display-ready
// cells and measures them, then formats the heading and the rows with the same widths. Title and
// size columns grow with their content up to a limit, date and cut columns are fixed, and the
// source column gets what is left of kSummaryWidth. Widths count UTF-8 characters, not bytes, so
// cells must be escaped before they are measured.
constexpr std::size_t kMaxTitleWidth = 28;
constexpr std::size_t kMaxSizeWidth = 9;  // "999 bytes"
constexpr std::size_t kDateWidth = 16;    // "2026-12-22 15:46"
constexpr std::size_t kCutWidth = 3;
constexpr std::string_view kGap = "  ";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string_view> charactersOf(std::string_view text) {
  std::vector<std::string_view> characters;
  for (std::size_t i = 0; i < text.size();) {
    // The first byte is taken whatever it is, so the loop moves on even over a stray continuation
    // byte. Bytes of the form 10xxxxxx then join it: C3 A9 counts as one character.
    std::size_t length = 1;
    while (i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

std::size_t widthOf(std::string_view text) { return charactersOf(text).size(); }

// `text` in exactly `width` characters: padded with spaces, or cut with "…" at its end (or,
// with `keepEnd`, at its start).
std::string fitted(std::string_view text, std::size_t width, bool keepEnd = false) {
  const std::vector<std::string_view> characters = charactersOf(text);
  if (characters.size() <= width)
    return std::string(text) + std::string(width - characters.size(), ' ');
  std::string out;
  if (keepEnd) out += kEllipsis;
  // The ellipsis takes one of the `width` places, so `width` must be at least 1 here. Ten
  // characters in width 4 keep the last three (from index 7) with `keepEnd`, otherwise the first
  // three.
  const std::size_t first = keepEnd ? characters.size() - (width - 1) : 0;
  for (std::size_t i = first; i < first + width - 1; ++i) out += characters[i];
  if (!keepEnd) out += kEllipsis;
  return out;
}

struct Cells {
  std::string title, size, date, cut, source;
};

std::string shown(const Text& text) {
  // The line context escapes line feeds too, so a value cannot break its row; a line feed becomes
  // the four characters \x0a and is measured as such.
  return visibleText(utf8ForDisplay(text), ControlContext::kLine);
}

Cells cellsOf(const SummaryRow& row) {
  std::string date;
  if (row.lastModified) {
    // The cut drops whatever follows the minutes; "(invalid date)" has 14 characters and stays
    // whole.
    date = readableDateText(*row.lastModified).value_or("(invalid date)").substr(0, kDateWidth);
  }
  return {shown(row.title), shown(row.size), date, row.cut ? "cut" : "", shown(row.source)};
}

std::string lineOf(const Cells& cells, std::size_t titleWidth, std::size_t sizeWidth,
                   std::size_t sourceWidth) {
  std::string line = fitted(cells.title, titleWidth);
  line += kGap;
  line += fitted(cells.size, sizeWidth);
  line += kGap;
  line += fitted(cells.date, kDateWidth);
  line += kGap;
  line += fitted(cells.cut, kCutWidth);
  line += kGap;
  // The width is capped at the source's own, so the last column is never padded; a long source
  // loses its start and keeps its end.
  line += fitted(cells.source, std::min(sourceWidth, widthOf(cells.source)), true);
  // Drops the padding left when the last cells are empty. For a line of spaces only, npos + 1
  // wraps to 0 and the whole line is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

}  // namespace

std::string summaryText(const std::vector<SummaryRow>& rows) {
  const Cells heading{"Item", "Size", "Last modified", "Cut", "Source"};
  std::vector<Cells> cells;
  cells.reserve(rows.size());
  std::size_t titleWidth = widthOf(heading.title);
  std::size_t sizeWidth = widthOf(heading.size);
  for (const SummaryRow& row : rows) {
    cells.push_back(cellsOf(row));
    titleWidth = std::max(titleWidth, widthOf(cells.back().title));
    sizeWidth = std::max(sizeWidth, widthOf(cells.back().size));
  }
  titleWidth = std::min(titleWidth, kMaxTitleWidth);
  sizeWidth = std::min(sizeWidth, kMaxSizeWidth);
  // At their limits the other columns and the four gaps take 28 + 9 + 16 + 3 + 8 = 64 characters.
  // The subtraction is unsigned, so kSummaryWidth must stay above 64.
  const std::size_t sourceWidth =
      kSummaryWidth - titleWidth - sizeWidth - kDateWidth - kCutWidth - 4 * kGap.size();

  std::string text = "Summary\n" + lineOf(heading, titleWidth, sizeWidth, sourceWidth);
  for (const Cells& row : cells) text += lineOf(row, titleWidth, sizeWidth, sourceWidth);
  return text;
}

}  // namespace qz
