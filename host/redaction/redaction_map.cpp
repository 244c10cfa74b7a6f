// Writing and reading the mapping file's escaped, tab-separated lines.
#include "host/redaction/redaction_map.h"

#include <array>

#include "base/text/surrogates.h"
#include "base/text/utf8.h"

namespace redact {
namespace {

constexpr std::string_view kHeading = "category\toriginal\tstand-in\n";

void appendHex(std::string& out, unsigned value, int digits) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.push_back(kDigits[value >> shift & 0xF]);
}

void appendEscaped(std::string& out, std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (qz::isHighSurrogate(c) && i + 1 < text.size() && qz::isLowSurrogate(text[i + 1])) {
      out += platform::encodeUtf8Lossy(std::u16string(text.substr(i, 2)));
      i += 2;
      continue;
    }
    ++i;
    switch (c) {
      case u'\\':
        out += "\\\\";
        continue;
      case u'\t':
        out += "\\t";
        continue;
      case u'\n':
        out += "\\n";
        continue;
      case u'\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      appendHex(out, c, 2);
    } else if (qz::isSurrogate(c)) {
      out += "\\u";
      appendHex(out, c, 4);
    } else {
      out += platform::encodeUtf8Lossy(std::u16string(1, c));
    }
  }
}

std::optional<unsigned> hexAt(std::string_view s, std::size_t at, std::size_t digits) {
  if (at + digits > s.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const char c = s[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return value;
}

// One field back to its code units; nothing when it is not a field this file writes.
std::optional<std::u16string> unescaped(std::string_view field) {
  std::u16string out;
  std::size_t plain = 0;  // start of the stretch of UTF-8 not yet decoded
  const auto flush = [&](std::size_t end) {
    return platform::appendUtf8Strict(field.substr(plain, end - plain), out);
  };
  for (std::size_t i = 0; i < field.size();) {
    if (field[i] != '\\') {
      ++i;
      continue;
    }
    if (!flush(i) || i + 1 >= field.size()) return std::nullopt;
    const char kind = field[i + 1];
    std::size_t length = 2;
    if (kind == '\\')
      out.push_back(u'\\');
    else if (kind == 't')
      out.push_back(u'\t');
    else if (kind == 'n')
      out.push_back(u'\n');
    else if (kind == 'r')
      out.push_back(u'\r');
    else if (kind == 'x' || kind == 'u') {
      const std::size_t digits = kind == 'x' ? 2 : 4;
      const std::optional<unsigned> value = hexAt(field, i + 2, digits);
      if (!value) return std::nullopt;
      out.push_back(static_cast<char16_t>(*value));
      length += digits;
    } else {
      return std::nullopt;
    }
    i += length;
    plain = i;
  }
  if (!flush(field.size())) return std::nullopt;
  return out;
}

std::optional<Category> categoryNamed(std::string_view name) {
  for (int c = 0; c < static_cast<int>(kCategoryCount); ++c) {
    if (categoryName(static_cast<Category>(c)) == name) return static_cast<Category>(c);
  }
  return std::nullopt;
}

}  // namespace

std::string escapedMappingText(std::u16string_view text) {
  std::string out;
  appendEscaped(out, text);
  return out;
}

std::string mappingText(const std::vector<Replacement>& replacements) {
  std::string out(kHeading);
  for (const Replacement& r : replacements) {
    out += categoryName(r.category);
    out += '\t';
    appendEscaped(out, r.original);
    out += '\t';
    appendEscaped(out, r.standIn);
    out += '\n';
  }
  return out;
}

std::optional<std::vector<Replacement>> readMappingText(std::string_view text) {
  if (!text.starts_with(kHeading)) return std::nullopt;
  text.remove_prefix(kHeading.size());
  std::vector<Replacement> replacements;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
      return std::nullopt;
    }
    const std::optional<Category> category = categoryNamed(line.substr(0, tab1));
    std::optional<std::u16string> original = unescaped(line.substr(tab1 + 1, tab2 - tab1 - 1));
    std::optional<std::u16string> standIn = unescaped(line.substr(tab2 + 1));
    if (!category || !original || !standIn) return std::nullopt;
    replacements.push_back({*category, std::move(*original), std::move(*standIn)});
  }
  return replacements;
}

}  // namespace redact
