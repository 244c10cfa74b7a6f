// Column widths from the rows, then each row padded and cut to them.
#include "host/render/report_summary_text.h"

#include <algorithm>
#include <array>

#include "base/text/utf8_output.h"
#include "base/text/visible_controls.h"
#include "host/render/date_text.h"

namespace qz {
namespace {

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

// A cell as the units it may be cut between: each character of the text as it is shown, so
// that an escape such as "\\x1b" is kept or dropped whole, never cut in two.
struct Unit {
  std::string bytes;
  std::size_t width;  // in characters
};
using Cell = std::vector<Unit>;

Cell cellOf(std::string_view shownText) {
  Cell cell;
  for (const std::string_view character : charactersOf(shownText)) {
    cell.push_back({std::string(character), 1});
  }
  return cell;
}

Cell shown(const Text& text) {
  Cell cell;
  const std::string utf8 = utf8ForDisplay(text);
  for (const std::string_view character : charactersOf(utf8)) {
    std::string visible = platform::visibleText(character, platform::ControlContext::kLine);
    const std::size_t width = charactersOf(visible).size();
    cell.push_back({std::move(visible), width});
  }
  return cell;
}

std::size_t widthOf(const Cell& cell) {
  std::size_t width = 0;
  for (const Unit& unit : cell) width += unit.width;
  return width;
}

// `cell` in exactly `width` characters: padded with spaces, or cut with "…" at its end (or,
// with `keepEnd`, at its start), between whole units.
std::string fitted(const Cell& cell, std::size_t width, bool keepEnd = false) {
  std::string out;
  const std::size_t total = widthOf(cell);
  if (total <= width) {
    for (const Unit& unit : cell) out += unit.bytes;
    return out + std::string(width - total, ' ');
  }
  std::vector<const Unit*> kept;
  std::size_t used = 1;  // the ellipsis
  const auto keep = [&](const Unit& unit) {
    if (used + unit.width > width) return false;
    kept.push_back(&unit);
    used += unit.width;
    return true;
  };
  if (keepEnd) {
    for (auto unit = cell.rbegin(); unit != cell.rend() && keep(*unit); ++unit) {
    }
    std::reverse(kept.begin(), kept.end());
  } else {
    for (auto unit = cell.begin(); unit != cell.end() && keep(*unit); ++unit) {
    }
  }
  if (keepEnd) out += kEllipsis;
  for (const Unit* unit : kept) out += unit->bytes;
  if (!keepEnd) out += kEllipsis;
  return out + std::string(width - used, ' ');
}

struct Cells {
  Cell title, size, date, cut, source;
};

Cells cellsOf(const SummaryRow& row) {
  std::string date;
  if (row.lastModified) {
    date = readableDateText(*row.lastModified).value_or("(invalid date)").substr(0, kDateWidth);
  }
  return {shown(row.title), shown(row.size), cellOf(date), cellOf(row.cut ? "cut" : ""),
          shown(row.source)};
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
  line += fitted(cells.source, std::min(sourceWidth, widthOf(cells.source)), true);
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

}  // namespace

std::string summaryText(const std::vector<SummaryRow>& rows) {
  const Cells heading{cellOf("Item"), cellOf("Size"), cellOf("Last modified"), cellOf("Cut"),
                      cellOf("Source")};
  // The widths from every row's cells, then each row's cells made again for its line: the
  // cells hold a string a character, many times the row's own text, so never all at once.
  std::size_t titleWidth = widthOf(heading.title);
  std::size_t sizeWidth = widthOf(heading.size);
  for (const SummaryRow& row : rows) {
    titleWidth = std::max(titleWidth, widthOf(shown(row.title)));
    sizeWidth = std::max(sizeWidth, widthOf(shown(row.size)));
  }
  titleWidth = std::min(titleWidth, kMaxTitleWidth);
  sizeWidth = std::min(sizeWidth, kMaxSizeWidth);
  const std::size_t sourceWidth =
      kSummaryWidth - titleWidth - sizeWidth - kDateWidth - kCutWidth - 4 * kGap.size();

  std::string text = "Summary\n" + lineOf(heading, titleWidth, sizeWidth, sourceWidth);
  for (const SummaryRow& row : rows)
    text += lineOf(cellsOf(row), titleWidth, sizeWidth, sourceWidth);
  return text;
}

}  // namespace qz
