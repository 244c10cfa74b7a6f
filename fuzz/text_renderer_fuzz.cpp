// The host's text renderer on reports of hostile texts: titles, sources, paths, keys, values
// and contents of any UTF-16 code units, control characters and lone surrogates included.
// The output must be well-formed UTF-8 with no control character raw but tab, line feed and
// the CR of a CR LF pair, and its lines must keep the report's shape: one title line per
// item, then exactly one line per shown key, an empty line, and as many body lines as the
// contents have line feeds (a one-line field can never add a line).
//
// Input, read from the front (missing bytes read as 0):
//   byte  the number of items, modulo 5
//   per item:
//     byte  which fields it has: bit 0 "_name", bit 1 "source", bit 2 "path" (bit 4: the
//           same text as "source"), bit 3 "contents", bit 5 one more key of its own
//     then, in this order, for each field it has: "_name", "source", "path" (unless it
//     repeats "source"), the extra key and its value, "contents": a text, that is a length
//     byte n (for contents two bytes, little-endian), then n code units of two bytes each.
//   then per item the levels of its lines, for a second rendering through a header whose
//   coverage gives them by the item's name key: a byte, the number of runs modulo 8, then
//   per run a byte (its level, modulo 9, less 1) and a byte (its lines, modulo 4).
//
// With the levels, each body line of an item they reach must be the line of the plain
// rendering behind its two-column mark, and every other line as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/utf8.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "host/output/output_stream.h"
#include "host/render/line_levels.h"
#include "host/render/report_text_renderer.h"
#include "platform/qzsupport/property_value.h"

namespace {

using platform::Text;
using qz::Dictionary;
using qz::PropertyValue;

Text textOf(qzfuzz::InputReader& input, std::size_t length) {
  Text text;
  for (; length > 0; --length) text.push_back(static_cast<char16_t>(input.u16()));
  return text;
}

struct FuzzItem {
  Dictionary item;
  std::size_t keyLines = 0;   // lines between the title and the empty line
  std::size_t bodyLines = 1;  // "(no contents)" when there are none
};

FuzzItem itemOf(qzfuzz::InputReader& input) {
  const std::uint8_t fields = input.byte();
  FuzzItem made;
  if ((fields & 1) != 0) made.item.set(u"_name", textOf(input, input.byte()));
  const bool hasSource = (fields & 2) != 0;
  Text source;
  if (hasSource) {
    source = textOf(input, input.byte());
    made.item.set(u"source", source);
    ++made.keyLines;
  }
  if ((fields & 4) != 0) {
    const Text path = (fields & 16) != 0 && hasSource ? source : textOf(input, input.byte());
    made.item.set(u"path", path);
    // A path that only repeats the source is left out.
    if (!(hasSource && path == source)) ++made.keyLines;
  }
  if ((fields & 32) != 0) {
    Text key = textOf(input, input.byte());
    Text value = textOf(input, input.byte());
    // A key the renderer treats apart, or one already set, adds no line of its own.
    if (key != u"_name" && key != u"contents" && key != u"source" && key != u"path" &&
        key != u"description") {
      made.item.set(key, value);
      ++made.keyLines;
    }
  }
  if ((fields & 8) != 0) {
    const Text contents = textOf(input, input.u16() % 4096);
    made.item.set(u"contents", contents);
    std::size_t feeds = 0;
    for (char16_t unit : contents) feeds += unit == u'\n' ? 1 : 0;
    made.bodyLines = contents.empty() ? 1 : feeds + (contents.back() == u'\n' ? 0 : 1);
  }
  return made;
}

void checkNoRawControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool pairedCr = byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && !pairedCr) || byte == 0x7F) {
      std::fprintf(stderr, "raw control byte 0x%02x at %zu\n", byte, i);
      QZ_FUZZ_CHECK(false, "no C0 control or DEL reaches the output raw");
    }
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    QZ_FUZZ_CHECK(!c1, "no C1 control reaches the output raw");
  }
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    QZ_FUZZ_CHECK(end != std::string_view::npos, "the output ends with a line feed");
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// One title line, the key lines, an empty line and the body's lines, for each item in turn.
void checkShape(const std::vector<FuzzItem>& items, const std::vector<std::string_view>& lines) {
  std::size_t at = 1;  // after "Logs report: N items"
  for (const FuzzItem& item : items) {
    QZ_FUZZ_CHECK(at + 2 + item.keyLines + item.bodyLines <= lines.size(), "enough lines");
    QZ_FUZZ_CHECK(lines[at].empty(), "an empty line before each section");
    const std::string_view title = lines[at + 1];
    QZ_FUZZ_CHECK(title.starts_with("=== ") && title.ends_with(" ==="), "a title line");
    for (std::size_t k = 0; k < item.keyLines; ++k) {
      const std::string_view line = lines[at + 2 + k];
      QZ_FUZZ_CHECK(line.size() >= 15 && line.find(':') != std::string_view::npos, "a key line");
    }
    QZ_FUZZ_CHECK(lines[at + 2 + item.keyLines].empty(), "an empty line before the body");
    at += 3 + item.keyLines + item.bodyLines;
  }
  QZ_FUZZ_CHECK(at == lines.size(), "nothing after the last body");
}

std::string_view markOf(int level) {
  if (level >= 0 && level <= 3) return "E ";
  return level == 4 ? "W " : "  ";
}

// The marked rendering's items line by line against the plain one's.
void checkMarks(const std::vector<FuzzItem>& items, const std::vector<qz::LevelRuns>& levels,
                const std::vector<std::string_view>& plain,
                const std::vector<std::string_view>& marked) {
  QZ_FUZZ_CHECK(marked.front() == plain.front(), "the same count of items");
  std::size_t at = 1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t body = at + 3 + items[i].keyLines;
    for (; at < body; ++at) QZ_FUZZ_CHECK(marked[at] == plain[at], "the same section head");
    const PropertyValue* contents = items[i].item.find(u"contents");
    const bool hasLines = contents != nullptr && !contents->text()->empty();
    qz::LineLevels lineLevels(levels[i]);
    for (; at < body + items[i].bodyLines; ++at) {
      if (levels[i].empty() || !hasLines) {
        QZ_FUZZ_CHECK(marked[at] == plain[at], "an unmarked body line as it was");
      } else {
        const std::string_view mark = markOf(lineLevels.next());
        QZ_FUZZ_CHECK(marked[at].starts_with(mark) && marked[at].substr(2) == plain[at],
                      "a body line behind its mark");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qzfuzz::InputReader input(data, size);
  std::vector<FuzzItem> items(input.byte() % 5);
  qz::List list;
  for (FuzzItem& item : items) {
    item = itemOf(input);
    list.push_back(PropertyValue(item.item));
  }
  Dictionary report;
  report.set(u"_items", std::move(list));

  qz::StringOutputStream out;
  qz::renderReportText(report, out);
  const std::string& text = out.text();
  QZ_FUZZ_CHECK(platform::wellFormedUtf8Length(text) == text.size(), "well-formed UTF-8");
  checkNoRawControl(text);
  const std::vector<std::string_view> plainLines = linesOf(text);
  checkShape(items, plainLines);

  qz::ReportHeader header;
  for (std::size_t i = 0; i < items.size(); ++i) {
    qz::ItemCoverage coverage;
    // The key the module gives the item: its name, "#2" after it for the second of a name.
    const PropertyValue* name = items[i].item.find(u"_name");
    coverage.key = name != nullptr ? *name->text() : Text();
    std::size_t earlier = 0;
    for (std::size_t j = 0; j < i; ++j) {
      const PropertyValue* other = items[j].item.find(u"_name");
      earlier += name != nullptr && other != nullptr && *other->text() == *name->text() ? 1 : 0;
    }
    if (earlier > 0) coverage.key += platform::textFromAscii("#" + std::to_string(earlier + 1));
    for (std::size_t runs = input.byte() % 8; runs > 0; --runs) {
      const int level = input.byte() % 9 - 1;
      coverage.levelRuns.emplace_back(level, input.byte() % 4);
    }
    header.coverage.push_back(std::move(coverage));
  }
  const std::vector<qz::LevelRuns> levels = qz::levelRunsByItem(header.coverage, report);
  qz::StringOutputStream markedOut;
  qz::renderReportText(header, report, markedOut);
  const std::string& marked = markedOut.text();
  QZ_FUZZ_CHECK(platform::wellFormedUtf8Length(marked) == marked.size(), "well-formed UTF-8");
  checkNoRawControl(marked);
  // The items come last, after the header and the summary (whose rows a title may make
  // look like anything), in as many lines as the plain rendering has.
  const std::vector<std::string_view> markedLines = linesOf(marked);
  QZ_FUZZ_CHECK(markedLines.size() >= plainLines.size(), "the items after the header");
  checkMarks(
      items, levels, plainLines,
      std::vector<std::string_view>(markedLines.end() - plainLines.size(), markedLines.end()));
  return 0;
}
