// Reading the module's "items" facts, and writing them for people and for JSON.
#include "host/render/item_coverage.h"

#include <algorithm>

#include "base/text/utf8.h"
#include "host/render/date_text.h"
#include "host/render/item_titles.h"

namespace qz {
namespace {

// Turns the module's facts into one ItemCoverage per item, and those records into a line for
// people or a dictionary for JSON. itemCoverageOf fills a record through countOf, dateOf and
// levelRunsOf, which answer a missing or wrongly typed fact with nothing, so one bad fact does not
// cost the item its others. The optionals carry that absence on: coverageLine picks its wording by
// which of them are set, and coverageDictionary leaves out the keys of those that are not.
std::optional<std::uint64_t> countOf(const Dictionary& facts, std::u16string_view key) {
  const PropertyValue* value = facts.find(Text(key));
  const Number* number = value != nullptr ? value->number() : nullptr;
  return number != nullptr ? number->unsignedValue() : std::nullopt;
}

std::optional<Date> dateOf(const Dictionary& facts, std::u16string_view key) {
  const PropertyValue* value = facts.find(Text(key));
  const Date* date = value != nullptr ? value->date() : nullptr;
  return date != nullptr ? std::optional(*date) : std::nullopt;
}

// "1,192": digits in groups of three, as the summary writes counts for people.
std::string grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so the places still to come do not shift: 1234567 becomes "1234,567",
  // then "1,234,567". Stopping at 3 keeps "999" free of a leading comma.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string plural(std::uint64_t count, const char* one, const char* many) {
  return grouped(count) + " " + (count == 1 ? one : many);
}

// The title of a key, "#2" and all.
std::string titleOf(const Text& key) {
  // The title table holds bare keys, so the number is cut off for the lookup and put back after
  // it: "mail_log_description#2" gives "Mail Log#2". Without a "#", npos makes substr take the
  // whole key.
  const std::size_t hash = key.find(u'#');
  Text title = itemTitle(std::u16string_view(key).substr(0, hash));
  if (hash != Text::npos) title += Text(key.substr(hash));
  return platform::encodeUtf8Lossy(title);
}

// The runs of the module's "levelRuns" (numbers, level and count in turn), or of the JSON
// form's "lineLevels" (the same numbers in a text).
std::vector<std::pair<int, std::uint64_t>> levelRunsOf(const Dictionary& facts) {
  std::vector<std::int64_t> numbers;
  // A "levelRuns" list wins even when it is empty; the text form is read only when there is no
  // such list.
  if (const PropertyValue* runs = facts.find(u"levelRuns"); runs != nullptr && runs->list()) {
    for (const PropertyValue& value : *runs->list()) {
      const Number* number = value.number();
      // One unusable entry drops the whole list, since skipping it would shift levels and counts
      // against each other.
      if (number == nullptr || !number->isInteger()) return {};
      // A count too large for int64 turns negative in the cast, and the range check below then
      // refuses it.
      numbers.push_back(number->isSigned() ? std::stoll(number->decimalText())
                                           : static_cast<std::int64_t>(*number->unsignedValue()));
    }
  } else if (const PropertyValue* text = facts.find(u"lineLevels"); text && text->text()) {
    const std::string digits = platform::encodeUtf8Lossy(*text->text());
    for (std::size_t at = 0; at < digits.size();) {
      // The last number has no space after it, so npos is brought down to the end of the text.
      const std::size_t space = std::min(digits.find(' ', at), digits.size());
      const std::string part = digits.substr(at, space - at);
      // An int64 holds any number of 18 digits, so the length limit keeps std::stoll from
      // overflowing. Two spaces in a row give an empty part, which refuses the whole text.
      if (part.empty() || part.size() > 18 ||
          part.find_first_not_of("-0123456789") != std::string::npos || part == "-") {
        return {};
      }
      numbers.push_back(std::stoll(part));
      at = space + 1;
    }
  }
  std::vector<std::pair<int, std::uint64_t>> runs;
  // An odd count means a level without its number of lines, so no pair can be relied on.
  if (numbers.size() % 2 != 0) return runs;
  for (std::size_t i = 0; i < numbers.size(); i += 2) {
    const std::int64_t level = numbers[i];
    // Level -1 stands for lines without a level. For "-1 1 6 1190 3 1" the runs are (-1, 1), (6,
    // 1190) and (3, 1), which cover 1192 lines.
    if (level < -1 || level > 7 || numbers[i + 1] < 0) return {};
    runs.emplace_back(static_cast<int>(level), static_cast<std::uint64_t>(numbers[i + 1]));
  }
  return runs;
}

}  // namespace

std::vector<ItemCoverage> itemCoverageOf(const PropertyValue* facts) {
  std::vector<ItemCoverage> coverage;
  const Dictionary* dictionary = facts != nullptr ? facts->dictionary() : nullptr;
  const PropertyValue* items = dictionary != nullptr ? dictionary->find(u"items") : nullptr;
  const Dictionary* byKey = items != nullptr ? items->dictionary() : nullptr;
  if (byKey == nullptr) return coverage;
  for (std::size_t i = 0; i < byKey->size(); ++i) {
    const Dictionary* item = byKey->valueAt(i).dictionary();
    // An entry that is not a dictionary is passed over, so the result can be shorter than "items";
    // match entries by key, not by index.
    if (item == nullptr) continue;
    ItemCoverage entry;
    entry.key = byKey->keys()[i];
    entry.oldest = dateOf(*item, u"oldestMessage");
    entry.newest = dateOf(*item, u"newestMessage");
    entry.kept = countOf(*item, u"messagesKept");
    entry.more = countOf(*item, u"messagesMore");
    entry.moreCounted = countOf(*item, u"messagesMoreCounted").value_or(1) != 0;
    entry.bytesShown = countOf(*item, u"bytesShown");
    entry.bytesTotal = countOf(*item, u"bytesTotal");
    entry.levelRuns = levelRunsOf(*item);
    coverage.push_back(std::move(entry));
  }
  return coverage;
}

std::string coverageLine(const ItemCoverage& coverage) {
  std::string line = titleOf(coverage.key) + ": ";
  // Message counts take precedence: the byte form below is reached only when `kept` is not set.
  if (coverage.kept) {
    line += plural(*coverage.kept, "message", "messages");
    if (coverage.oldest && coverage.newest) {
      // The span needs both dates; one that cannot be written as text shows as "?" and the line
      // goes on.
      line += ", " + readableDateText(*coverage.oldest).value_or("?") + " to " +
              readableDateText(*coverage.newest).value_or("?");
    }
    const std::uint64_t more = coverage.more.value_or(0);
    // Zero with an incomplete count gets its own wording, as "more than 0 older ones" would tell
    // the reader nothing. With `more` at 2000 and the count incomplete, the next case writes "more
    // than 2,000 older ones".
    if (!coverage.moreCounted && more == 0) {
      line += ", and older ones left out (not counted)";
    } else if (!coverage.moreCounted) {
      line += ", and more than " + plural(more, "older one", "older ones") + " left out";
    } else if (more > 0) {
      line += ", and " + plural(more, "older one", "older ones") + " left out";
    } else {
      line += ", all the selection has";
    }
    return line;
  }
  if (coverage.bytesShown && coverage.bytesTotal) {
    return line + grouped(*coverage.bytesShown) + " of " +
           plural(*coverage.bytesTotal, "byte", "bytes");
  }
  return line + "(nothing known)";
}

Dictionary coverageDictionary(const std::vector<ItemCoverage>& coverage) {
  Dictionary dictionary;
  for (const ItemCoverage& item : coverage) {
    Dictionary facts;
    if (item.kept) facts.set(u"messagesKept", Number(*item.kept));
    if (item.more) {
      facts.set(u"messagesMore", Number(*item.more));
      facts.set(u"messagesMoreCounted", Text(item.moreCounted ? u"yes" : u"no"));
    }
    if (item.oldest) facts.set(u"oldestMessage", *item.oldest);
    if (item.newest) facts.set(u"newestMessage", *item.newest);
    if (item.bytesShown) facts.set(u"bytesShown", Number(*item.bytesShown));
    if (item.bytesTotal) facts.set(u"bytesTotal", Number(*item.bytesTotal));
    // Without runs the key is left out, which levelRunsOf reads as no runs, just as it would an
    // empty text.
    if (!item.levelRuns.empty()) {
      std::string runs;
      for (const auto& [level, lines] : item.levelRuns) {
        runs += (runs.empty() ? "" : " ") + std::to_string(level) + " " + std::to_string(lines);
      }
      facts.set(u"lineLevels", platform::textFromAscii(runs));
    }
    dictionary.set(item.key, std::move(facts));
  }
  return dictionary;
}

}  // namespace qz
