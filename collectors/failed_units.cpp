// Unit names from systemctl's plain table, checked so that a line that is no row of it (or
// a unit name that is not one) never becomes a term of a store search.
#include "collectors/failed_units.h"

#include <algorithm>
#include <array>

namespace logs {
namespace {

constexpr std::array<std::u16string_view, 11> kUnitSuffixes = {
    u".service", u".socket", u".target", u".device", u".mount", u".automount",
    u".swap",    u".timer",  u".path",   u".slice",  u".scope"};

// ASCII only; the last two characters of the literal are one escaped backslash. Blanks, quotes and
// brackets fail.
bool isUnitCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         std::u16string_view(u":-_.@\\").find(c) != std::u16string_view::npos;
}

bool isUnitName(std::u16string_view word) {
  if (word.empty() || word.size() > 256) return false;
  if (!std::all_of(word.begin(), word.end(), isUnitCharacter)) return false;
  return std::any_of(kUnitSuffixes.begin(), kUnitSuffixes.end(), [&](std::u16string_view suffix) {
    // Strictly longer, so a bare ".service" with nothing before the suffix is refused.
    return word.size() > suffix.size() && word.ends_with(suffix);
  });
}

// The words are views into the line's text, which must outlive them.
std::vector<std::u16string_view> wordsOf(std::u16string_view line) {
  std::vector<std::u16string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != u' ' && line[at] != u'\t') ++at;
    // Trailing blanks leave start at the end of the line, and no empty word is added.
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

}  // namespace

std::vector<std::u16string> failedUnitsIn(std::u16string_view output) {
  std::vector<std::u16string> units;
  std::size_t at = 0;
  // Ends because a last line without a newline puts `at` at size + 1; empty output gives one empty
  // line, dropped below.
  while (at <= output.size()) {
    std::size_t end = output.find(u'\n', at);
    if (end == std::u16string_view::npos) end = output.size();
    const std::vector<std::u16string_view> words = wordsOf(output.substr(at, end - at));
    at = end + 1;
    // The count comes first: words[0] and begin() + 4 need four words.
    if (words.size() < 4 || !isUnitName(words[0])) continue;
    // Only words 1 to 3 count: "a.service loaded failed failed" passes, "a.service loaded active
    // running failed" does not.
    if (std::find(words.begin() + 1, words.begin() + 4, u"failed") == words.begin() + 4) continue;
    units.emplace_back(words[0]);
  }
  return units;
}

}  // namespace logs
