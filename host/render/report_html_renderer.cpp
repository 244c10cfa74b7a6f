// The page, written top to bottom: head, header, filter box, summary, items, data, script.
#include "host/render/report_html_renderer.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/text/byte_blocks.h"
#include "base/text/surrogates.h"
#include "base/text/utf8.h"
#include "base/text/utf8_output.h"
#include "base/text/visible_controls.h"
#include "host/render/content_hash.h"
#include "host/render/date_text.h"
#include "host/render/findings_section.h"
#include "host/render/html_text.h"
#include "host/render/item_fields.h"
#include "host/render/line_levels.h"
#include "host/render/page/report_page_assets.h"
#include "host/render/report_json_writer.h"
#include "host/render/report_summary.h"

namespace qz {
namespace {

// Lines per block of contents: the browser lays out only the blocks in view.
constexpr std::size_t kLinesPerChunk = 200;
// The page's bytes go to the stream whenever this many have gathered, and a long line is
// escaped in slices, so that no text stands whole in memory a second time.
constexpr std::size_t kSpillBytes = 64 * 1024;
constexpr std::size_t kSliceUnits = 8 * 1024;
// A line longer than this is laid out in pieces of this many code units, each a block of its
// own: a browser lays out one block's text as a whole, and a line of megabytes (or of a
// million marked-up control characters) in one block takes it minutes.
constexpr std::size_t kPieceUnits = 1024;
constexpr std::size_t kPiecesPerGroup = 16;

std::string itemId(std::size_t index) { return "item-" + std::to_string(index + 1); }

void spillWhenFull(std::string& html, OutputStream& out) {
  if (html.size() < kSpillBytes) return;
  out.write(html);
  html.clear();
}

// The window's title names the machine and the time, so that several reports open at once
// can be told apart: "Logs report: build-7, 2026-12-22T15:46:37Z".
void writeHead(const ReportHeader& header, bool withFindings, bool withLevels, OutputStream& out) {
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  head += reportPagePolicy(withFindings, withLevels);
  head +=
      "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n<title>Logs report";
  // A title holds text alone (no element is parsed in it), so no markup for controls either.
  if (header.hostName && !header.hostName->empty()) {
    head += ": " + htmlText(*header.hostName, HtmlContext::kAttribute);
  }
  if (header.reportTime && !header.reportTime->empty()) {
    head += ", " + htmlText(*header.reportTime, HtmlContext::kAttribute);
  }
  head += "</title>\n<style>";
  head += kReportPageStyle;
  head += "</style>\n";
  // The findings' own style only on a page that has findings, so a page without keeps its
  // bytes.
  if (withFindings) head += "<style>" + std::string(kReportFindingsStyle) + "</style>\n";
  if (withLevels) head += "<style>" + std::string(kReportLevelsStyle) + "</style>\n";
  head += "</head>\n<body>\n";
  out.write(head);
}

void writeHeader(const ReportHeader& header, OutputStream& out) {
  std::string html = "<header>\n<h1>Logs report</h1>\n<dl id=\"qz-header\">\n";
  for (const HeaderField& field : kHeaderFields) {
    const std::optional<Text>& value = header.*field.text;
    if (!value) continue;
    html += "<dt>" + std::string(field.label) + "</dt><dd>";
    appendHtmlText(html, *value);
    html += "</dd>\n";
  }
  if (!header.coverage.empty()) {
    html += "<dt>Coverage</dt><dd><ul id=\"qz-coverage\">";
    for (const ItemCoverage& item : header.coverage) {
      html += "<li>";
      appendHtmlText(html, platform::decodeUtf8Strict(coverageLine(item)).value_or(Text()));
      html += "</li>";
    }
    html += "</ul></dd>\n";
  }
  html += "</dl>\n</header>\n";
  out.write(html);
}

void appendPlaceLink(std::string& html, const findings::LinePlace& place,
                     const std::vector<SummaryRow>& rows) {
  html += "<a href=\"#" + lineAnchor(place.item, place.line) + "\">";
  appendHtmlText(html, placeText(place, rows));
  html += "</a>";
}

// The findings, most serious first, each linked to its first and last line.
void writeFindings(const std::vector<findings::Finding>& found, const std::vector<SummaryRow>& rows,
                   OutputStream& out) {
  std::string html =
      "<section id=\"qz-findings\">\n<h2>Findings</h2>\n<table>\n<thead><tr><th>Severity</th>"
      "<th>Finding</th><th>Lines</th><th>First</th><th>Last</th><th>Detail</th></tr></thead>\n"
      "<tbody>\n";
  for (const findings::Finding& finding : found) {
    const std::string severity(findings::severityName(finding.severity));
    const Text id = ruleIdText(finding);
    html += "<tr data-rule=\"" + htmlText(id, HtmlContext::kAttribute) +
            "\"><td><span class=\"severity " + severity + "\">" + severity + "</span></td><td>";
    appendHtmlText(html, finding.title);
    html += " <span class=\"rule\">";
    appendHtmlText(html, id);
    html += "</span>";
    if (!finding.hint.empty()) {
      html += "<div class=\"hint\">";
      appendHtmlText(html, finding.hint);
      html += "</div>";
    }
    html += "</td><td class=\"count\">" + std::to_string(finding.count) + "</td><td>";
    appendPlaceLink(html, finding.first, rows);
    html += "</td><td>";
    if (finding.last != finding.first) appendPlaceLink(html, finding.last, rows);
    html += "</td><td>";
    for (std::size_t d = 0; d < finding.details.size(); ++d) {
      if (d > 0) html += ", ";
      appendHtmlText(html, finding.details[d]);
    }
    html += "</td></tr>\n";
    spillWhenFull(html, out);
  }
  html += "</tbody>\n</table>\n</section>\n";
  out.write(html);
}

// Hidden until the script shows it, so a page without scripting offers no dead box.
// With the lines' levels, a choice of the lowest level shown beside it.
void writeFilterBox(bool withLevels, OutputStream& out) {
  out.write(
      "<div id=\"qz-filter\" hidden><label>Filter <input id=\"qz-query\" type=\"search\" "
      "autocomplete=\"off\" spellcheck=\"false\"></label> <select id=\"qz-mode\" "
      "aria-label=\"What the filter shows\"><option value=\"items\">items that match</option>"
      "<option value=\"lines\">only matching lines</option></select> <label><input "
      "id=\"qz-case\" type=\"checkbox\"> match case</label> <label><input id=\"qz-regexp\" "
      "type=\"checkbox\"> regular expression</label>");
  if (withLevels) {
    out.write(
        " <label>Level <select id=\"qz-level\"><option value=\"\">any</option>"
        "<option value=\"warning\">warning or worse</option>"
        "<option value=\"err\">error or worse</option></select></label>");
  }
  out.write("<span id=\"qz-status\" role=\"status\"></span></div>\n");
}

// The class of a line of this level: a quiet mark for warning, another for error and worse.
const char* levelClass(int level) {
  if (level >= 0 && level <= 3) return "sev-err";
  if (level == 4) return "sev-warn";
  return nullptr;
}

void writeSummary(const std::vector<SummaryRow>& rows, OutputStream& out) {
  std::string html =
      "<h2>Summary</h2>\n<table id=\"qz-summary\">\n<thead><tr><th>Item</th><th>Source</th>"
      "<th>Size</th><th>Last modified</th><th>Cut</th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SummaryRow& row = rows[i];
    html += "<tr><td><a href=\"#" + itemId(i) + "\">";
    appendHtmlText(html, row.title);
    html += "</a></td><td>";
    appendHtmlText(html, row.source);
    html += "</td><td class=\"size\">";
    appendHtmlText(html, row.size);
    html += "</td><td>";
    if (row.lastModified) html += readableDateText(*row.lastModified).value_or("(invalid date)");
    html += row.cut ? "</td><td>cut</td></tr>\n" : "</td><td></td></tr>\n";
    spillWhenFull(html, out);
  }
  html += "</tbody>\n</table>\n";
  out.write(html);
}

void writeFields(const Dictionary& item, std::string& html) {
  html += "<dl>\n";
  for (std::size_t i = 0; i < item.size(); ++i) {
    const Text& key = item.keys()[i];
    const PropertyValue& value = item.valueAt(i);
    if (isShownElsewhere(item, key, value)) continue;
    html += "<dt>";
    appendHtmlText(html, itemKeyLabel(key));
    html += "</dt><dd>";
    appendHtmlText(html, itemValueText(value));
    html += "</dd>\n";
  }
  html += "</dl>\n";
}

// A slice never ends between the two halves of a surrogate pair. A long line goes in pieces,
// <span class="piece">, which the style sheet makes blocks, kPiecesPerGroup of them in a
// <span class="pieces"> that the browser lays out only when in view, as a block of lines; the
// line stays one element, so its number, its text and the filter's search are as for any
// other line.
void appendLine(std::string& html, std::u16string_view line, OutputStream& out) {
  const bool inPieces = line.size() > kPieceUnits;
  const std::size_t sliceUnits = inPieces ? kPieceUnits : kSliceUnits;
  for (std::size_t piece = 0; !line.empty(); ++piece) {
    std::size_t length = std::min(line.size(), sliceUnits);
    const char16_t last = line[length - 1];
    if (length < line.size() && isHighSurrogate(last)) --length;
    if (inPieces) {
      if (piece % kPiecesPerGroup == 0) {
        if (piece > 0) html += "</span>";
        html += "<span class=\"pieces\">";
      }
      html += "<span class=\"piece\">";
    }
    appendHtmlText(html, line.substr(0, length));
    if (inPieces) html += "</span>";
    line.remove_prefix(length);
    spillWhenFull(html, out);
  }
  if (inPieces) html += "</span>";
}

// One <p> per line, numbered through its data-n attribute (shown by the style sheet, so
// the numbers are neither selected nor searched with the text). The truncation marker at
// the start of a cut text gets a span of its own. The lines a finding links to (`marked`, in
// order, of the item at `itemIndex`) carry an id and a class of their own.
void writeLines(std::u16string_view text, bool cut, OutputStream& out, std::size_t itemIndex = 0,
                const std::vector<std::uint64_t>& marked = {}, const LevelRuns& levels = {}) {
  std::string html = levels.empty() ? "<div class=\"log\"><div class=\"chunk\">\n"
                                    : "<div class=\"log levels\"><div class=\"chunk\">\n";
  std::size_t number = 0;
  auto nextMark = marked.begin();
  LineLevels lineLevels(levels);
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t end = platform::blocks::findUnit(text.data(), u'\n', begin, text.size());
    // A final line feed ends the last line; it starts no empty one.
    if (begin == text.size() && number > 0) break;
    if (number > 0 && number % kLinesPerChunk == 0) html += "</div><div class=\"chunk\">\n";
    spillWhenFull(html, out);
    ++number;
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, number);
    html += "<p data-n=\"";
    html.append(digits, written.ptr);
    html += "\"";
    const char* level = levelClass(lineLevels.next());
    if (nextMark != marked.end() && *nextMark == number) {
      html += " id=\"" + lineAnchor(itemIndex, number) + "\" class=\"finding";
      if (level != nullptr) html += std::string(" ") + level;
      html += "\"";
      ++nextMark;
    } else if (level != nullptr) {
      html += std::string(" class=\"") + level + "\"";
    }
    html += ">";
    std::u16string_view line = text.substr(begin, end - begin);
    // The CR of a CR LF pair belongs to the line's end, as in the text format.
    if (end < text.size() && line.ends_with(u'\r')) line.remove_suffix(1);
    if (number == 1 && cut) {
      html += "<span class=\"cut\" title=\"older lines were left out\">...</span>";
      line.remove_prefix(kTruncationMarker.size());
    }
    appendLine(html, line, out);
    html += "</p>\n";
    begin = end + 1;
  }
  html += "</div></div>\n";
  out.write(html);
}

void writeContents(const Dictionary& item, bool cut, OutputStream& out, std::size_t itemIndex,
                   const std::vector<std::uint64_t>& marked, const LevelRuns& levels) {
  const PropertyValue* contents = item.find(u"contents");
  if (contents == nullptr) {
    out.write("<p class=\"none\">(no contents)</p>\n");
    return;
  }
  const Text* text = contents->text();
  const Text shown = text != nullptr ? Text() : itemValueText(*contents);
  const std::u16string_view body = text != nullptr ? std::u16string_view(*text) : shown;
  if (body.empty()) {
    out.write("<p class=\"none\">(empty)</p>\n");
    return;
  }
  if (!levels.empty()) {
    out.write(
        "<p class=\"legend\">Marked lines: <span class=\"sev-warn\">warning</span>"
        "<span class=\"sev-err\">error or worse</span></p>\n");
  }
  writeLines(body, cut && text != nullptr, out, itemIndex, marked, levels);
}

void writeItem(std::size_t index, const PropertyValue& element, const SummaryRow& row,
               const std::vector<std::uint64_t>& marked, const LevelRuns& levels,
               OutputStream& out) {
  std::string html =
      "<section class=\"item\" id=\"" + itemId(index) + "\">\n<h2><span class=\"title\">";
  appendHtmlText(html, row.title);
  html += "</span>";
  if (row.cut) html += " <span class=\"badge\">cut</span>";
  html += "</h2>\n";
  const Dictionary* item = element.dictionary();
  if (item == nullptr) {
    out.write(html);
    writeLines(itemValueText(element), false, out);
  } else {
    writeFields(*item, html);
    out.write(html);
    writeContents(*item, row.cut, out, index, marked, levels);
  }
  out.write("</section>\n");
}

// The texts the filter matches beyond the contents, as JSON that cannot end the block it
// sits in: "<", ">" and "&" are escaped, and U+2028 and U+2029, which end a line in some
// script parsers, too.
std::string inertJson(const std::string& json) {
  std::string safe;
  safe.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      safe += "\\u003c";
    } else if (c == '>') {
      safe += "\\u003e";
    } else if (c == '&') {
      safe += "\\u0026";
    } else if (json.compare(i, 3, "\xE2\x80\xA8") == 0 || json.compare(i, 3, "\xE2\x80\xA9") == 0) {
      safe += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      safe += c;
    }
  }
  return safe;
}

// A text as the page shows it (control characters in their visible form, U+FFFD for a lone
// surrogate), so the filter matches what the reader sees.
Text shownText(const Text& text) {
  return platform::decodeUtf8Strict(
             platform::visibleText(utf8ForDisplay(text), platform::ControlContext::kLine))
      .value_or(Text());
}

// {"items":[{"title":...,"source":...},...]}, written an item at a time.
void writeData(const std::vector<SummaryRow>& rows, OutputStream& out) {
  std::string json = "<script type=\"application/json\" id=\"qz-data\">{\"items\":[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Dictionary item;
    item.set(u"title", shownText(rows[i].title));
    item.set(u"source", shownText(rows[i].source));
    if (i > 0) json += ',';
    json += inertJson(jsonText(item, JsonLayout::kCompact));
    spillWhenFull(json, out);
  }
  json += "]}</script>\n";
  out.write(json);
}

}  // namespace

std::string reportPagePolicy(bool withFindings, bool withLevels) {
  // The script and the styles are fixed, so their hashes are made once.
  static const std::string scripts = "default-src 'none'; script-src 'sha256-" +
                                     sha256Base64(kReportPageScript) + "'; style-src 'sha256-" +
                                     sha256Base64(kReportPageStyle) + "'";
  static const std::string findingsStyle = " 'sha256-" + sha256Base64(kReportFindingsStyle) + "'";
  static const std::string levelsStyle = " 'sha256-" + sha256Base64(kReportLevelsStyle) + "'";
  static const std::string rest = "; img-src 'none'; base-uri 'none'; form-action 'none'";
  return scripts + (withFindings ? findingsStyle : std::string()) +
         (withLevels ? levelsStyle : std::string()) + rest;
}

void renderReportHtml(const ReportHeader& header, const Dictionary& report, OutputStream& out) {
  renderReportHtml(header, report, {}, out);
}

void renderReportHtml(const ReportHeader& header, const Dictionary& report,
                      const std::vector<findings::Finding>& found, OutputStream& out) {
  const std::vector<SummaryRow> rows = reportSummary(report);
  const std::vector<std::vector<std::uint64_t>> marked = linkedLines(found, rows.size());
  const std::vector<LevelRuns> levels = levelRunsByItem(header.coverage, report);
  const bool withLevels = std::any_of(levels.begin(), levels.end(),
                                      [](const LevelRuns& runs) { return !runs.empty(); });
  writeHead(header, !found.empty(), withLevels, out);
  writeHeader(header, out);
  if (!found.empty()) writeFindings(found, rows, out);
  writeFilterBox(withLevels, out);
  if (reportItems(report) == nullptr) out.write("<p class=\"none\">(no item list)</p>\n");
  writeSummary(rows, out);
  if (const List* items = reportItems(report)) {
    for (std::size_t i = 0; i < items->size(); ++i) {
      writeItem(i, (*items)[i], rows[i], marked[i], levels[i], out);
    }
  }
  writeData(rows, out);
  out.write("<script>");
  out.write(kReportPageScript);
  out.write("</script>\n</body>\n</html>\n");
}

}  // namespace qz
