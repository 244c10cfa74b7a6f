// The host's HTML page on reports of hostile texts: titles, sources, sizes, keys, values and
// contents of any UTF-16 code units (markup, quotes, ampersands, control characters, lone
// surrogates, line feeds), and a header of such texts. Every text must land as text:
//   - the page is well-formed UTF-8;
//   - the title holds text alone (a browser parses no element in it);
//   - outside the page's own style and script, every tag is one of the renderer's own
//     elements with attributes of its own (values of plain ASCII, links only to the items);
//   - between tags, no "<", ">", quote or raw control character (tab and line feed aside),
//     and every "&" opens one of the five references the renderer writes;
//   - the style and the script are exactly the page's own; the data block holds no "<" and
//     is one JSON value with an entry per item;
//   - one section per item, and one numbered line per line of the item's contents.
//
// Input, read from the front (missing bytes read as 0):
//   byte  the number of items, modulo 5
//   then the header: a text for each of its seven fields
//   per item:
//     byte  which fields it has: bit 0 "_name", bit 1 "source", bit 2 "size", bit 3
//           "contents", bit 4 "lastModified" (eight bytes: a double's bits), bit 5 one more
//           key of its own and its value
//     then, in this order, for each field it has: a text, that is a length byte n (for
//     contents two bytes, little-endian), then n code units of two bytes each.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/utf8.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "host/output/output_stream.h"
#include "host/render/page/report_page_assets.h"
#include "host/render/report_html_renderer.h"
#include "tests/host/support/json_reader.h"

namespace {

using platform::Text;

Text textOf(qzfuzz::InputReader& input, std::size_t length) {
  Text text;
  for (; length > 0; --length) text.push_back(static_cast<char16_t>(input.u16()));
  return text;
}

// The item, and how many numbered lines its contents make.
qz::Dictionary itemOf(qzfuzz::InputReader& input, std::size_t& lines) {
  const std::uint8_t fields = input.byte();
  qz::Dictionary item;
  lines = 0;
  if ((fields & 1) != 0) item.set(u"_name", textOf(input, input.byte()));
  if ((fields & 2) != 0) item.set(u"source", textOf(input, input.byte()));
  if ((fields & 4) != 0) item.set(u"size", textOf(input, input.byte()));
  if ((fields & 16) != 0) {
    const std::uint64_t bits = input.u64();
    double seconds = 0;
    std::memcpy(&seconds, &bits, sizeof seconds);
    item.set(u"lastModified", qz::Date{seconds});
  }
  if ((fields & 32) != 0) {
    Text key = textOf(input, input.byte());
    Text value = textOf(input, input.byte());
    if (key != u"contents") item.set(key, value);
  }
  if ((fields & 8) != 0) {
    const Text contents = textOf(input, input.u16() % 4096);
    item.set(u"contents", contents);
    std::size_t feeds = 0;
    for (char16_t unit : contents) feeds += unit == u'\n' ? 1 : 0;
    lines = contents.empty() ? 0 : feeds + (contents.back() == u'\n' ? 0 : 1);
  }
  return item;
}

bool isAsciiValueCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view(" -_#:;'=+/.,").find(c) != std::string_view::npos;
}

// One tag of the renderer's own: a known element, known attributes, plain values.
void checkTag(std::string_view tag) {
  constexpr std::string_view kElements[] = {
      "html",  "head", "meta", "title",   "style", "body",   "header", "h1",     "h2", "dl",
      "dt",    "dd",   "div",  "label",   "input", "span",   "table",  "thead",  "tr", "th",
      "tbody", "td",   "a",    "section", "p",     "script", "select", "option", "ul", "li"};
  constexpr std::string_view kAttributes[] = {
      "lang",   "charset",      "http-equiv", "content",  "name",      "id",    "hidden",
      "type",   "autocomplete", "spellcheck", "role",     "href",      "class", "title",
      "data-n", "data-rule",    "value",      "selected", "aria-label"};
  if (tag == "<!DOCTYPE html>") return;
  std::string_view rest = tag.substr(1, tag.size() - 2);
  if (rest.starts_with('/')) rest.remove_prefix(1);
  const std::size_t nameEnd = std::min(rest.find(' '), rest.size());
  bool known = false;
  for (std::string_view element : kElements) known = known || rest.substr(0, nameEnd) == element;
  QZ_FUZZ_CHECK(known, "every element is one the renderer writes");
  rest.remove_prefix(nameEnd);
  while (!rest.empty()) {
    QZ_FUZZ_CHECK(rest.front() == ' ', "attributes apart");
    rest.remove_prefix(1);
    const std::size_t end = rest.find_first_of("= ");
    const std::string_view attribute = rest.substr(0, end);
    known = false;
    for (std::string_view name : kAttributes) known = known || attribute == name;
    QZ_FUZZ_CHECK(known, "every attribute is one the renderer writes");
    rest.remove_prefix(attribute.size());
    if (!rest.starts_with("=")) continue;
    QZ_FUZZ_CHECK(rest.starts_with("=\""), "a quoted value");
    const std::size_t close = rest.find('"', 2);
    QZ_FUZZ_CHECK(close != std::string_view::npos, "the value ends");
    const std::string_view value = rest.substr(2, close - 2);
    for (char c : value) QZ_FUZZ_CHECK(isAsciiValueCharacter(c), "a value of plain ASCII");
    if (attribute == "href") QZ_FUZZ_CHECK(value.starts_with("#item-"), "links only to items");
    rest.remove_prefix(close + 1);
  }
}

// Text between tags: escaped, no markup character and no raw control.
void checkText(std::string_view text) {
  constexpr std::string_view kReferences[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    QZ_FUZZ_CHECK(byte != '>' && byte != '"' && byte != '\'', "no markup character raw");
    QZ_FUZZ_CHECK((byte >= 0x20 && byte != 0x7F) || byte == '\t' || byte == '\n',
                  "no C0 control or DEL raw");
    QZ_FUZZ_CHECK(
        !(byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F),
        "no C1 control raw");
    if (byte != '&') continue;
    bool known = false;
    for (std::string_view reference : kReferences)
      known = known || text.substr(i).starts_with(reference);
    QZ_FUZZ_CHECK(known, "every & opens a reference");
  }
}

std::size_t countOf(std::string_view page, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = page.find(piece); at != std::string_view::npos;
       at = page.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Walks the page tag by tag, checking each tag and the text between, and the contents of the
// three blocks whose text is not markup.
void checkPage(std::string_view page, std::size_t items) {
  const std::string dataOpen = "<script type=\"application/json\" id=\"qz-data\">";
  for (std::size_t at = 0; at < page.size();) {
    const std::size_t open = page.find('<', at);
    checkText(page.substr(at, open - at));
    if (open == std::string_view::npos) break;
    const std::size_t close = page.find('>', open);
    QZ_FUZZ_CHECK(close != std::string_view::npos, "every tag ends");
    const std::string_view tag = page.substr(open, close + 1 - open);
    checkTag(tag);
    at = close + 1;
    if (tag == "<title>") {
      // No element is parsed inside a title: it must hold text alone.
      const std::size_t end = page.find("</title>", at);
      QZ_FUZZ_CHECK(page.substr(at, end - at).find('<') == std::string_view::npos,
                    "the title holds text alone");
    }
    if (tag == "<style>" || tag == "<script>" || tag == dataOpen) {
      const std::size_t end = page.find("</", at);
      const std::string_view inner = page.substr(at, end - at);
      if (tag == "<style>") QZ_FUZZ_CHECK(inner == qz::kReportPageStyle, "the page's own style");
      if (tag == "<script>") QZ_FUZZ_CHECK(inner == qz::kReportPageScript, "the page's own script");
      if (tag == dataOpen) {
        const std::optional<qztest::JsonValue> data = qztest::parseJson(inner);
        QZ_FUZZ_CHECK(data && data->member(u"items") != nullptr, "the data is one JSON object");
        QZ_FUZZ_CHECK(data->member(u"items")->elements.size() == items, "data for every item");
      }
      at = end;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qzfuzz::InputReader input(data, size);
  const std::size_t count = input.byte() % 5;
  qz::ReportHeader header;
  for (const qz::HeaderField& field : qz::kHeaderFields) {
    header.*field.text = textOf(input, input.byte());
  }
  qz::List items;
  std::size_t lines = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t itemLines = 0;
    items.push_back(itemOf(input, itemLines));
    lines += itemLines;
  }
  qz::Dictionary report;
  report.set(u"_items", std::move(items));

  qz::StringOutputStream out;
  qz::renderReportHtml(header, report, out);
  const std::string& page = out.text();
  QZ_FUZZ_CHECK(platform::wellFormedUtf8Length(page) == page.size(), "well-formed UTF-8");
  checkPage(page, count);
  QZ_FUZZ_CHECK(countOf(page, "<section class=\"item\"") == count, "one section per item");
  QZ_FUZZ_CHECK(countOf(page, "<p data-n=\"") == lines, "one numbered line per line");
  return 0;
}
