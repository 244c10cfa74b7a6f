// The tally: the engine's line matches of each item folded into one count per rule, with
// the first and last place, the distinct details and, for a threshold, a window of the
// latest matching lines' times.
#include "host/findings/report_findings.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "base/system/parallel_work.h"
#include "base/text/utf8.h"
#include "base/text/utf8_output.h"
#include "host/findings/line_time.h"

namespace findings {
namespace {

using platform::Text;

// UTF-8 as text; each ill-formed byte becomes U+FFFD.
Text textOfUtf8(std::string_view bytes) {
  Text text;
  std::u16string buffer(bytes.size(), u'\0');
  while (!bytes.empty()) {
    const platform::Utf8Prefix prefix = platform::decodeUtf8Prefix(bytes, buffer.data());
    text.append(buffer.data(), prefix.units);
    bytes.remove_prefix(prefix.bytes);
    if (!bytes.empty()) {
      text += u'\uFFFD';
      bytes.remove_prefix(1);
    }
  }
  return text;
}

// The text as the page shows it, in UTF-8 (a lone surrogate as U+FFFD, which keeps every line
// end where it is), written into `out`, whose room is kept from one item to the next.
void displayUtf8(std::u16string_view text, std::string& out) {
  // Sized exactly first, so that a large item costs its UTF-8 once and no more.
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;  // a lone surrogate too: U+FFFD
    }
  }
  out.resize(bytes);
  char* at = out.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (unit < 0x80) {
      *at++ = static_cast<char>(unit);
      continue;
    }
    char32_t c = unit;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      const bool pair =
          unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      c = pair ? 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00) : 0xFFFD;
    }
    if (c < 0x800) {
      *at++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *at++ = static_cast<char>(0xE0 | (c >> 12));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      *at++ = static_cast<char>(0xF0 | (c >> 18));
      *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  }
}

struct Tally {
  std::uint64_t count = 0;
  LinePlace first;
  LinePlace last;
  std::vector<std::string> details;

  void add(const Tally& other) {
    if (other.count == 0) return;
    if (count == 0) first = other.first;
    last = other.last;
    count += other.count;
    for (const std::string& detail : other.details) keepDetail(detail);
  }
  void keepDetail(const std::string& detail) {
    if (details.size() < kMaxDetails &&
        std::find(details.begin(), details.end(), detail) == details.end()) {
      details.push_back(detail);
    }
  }
};

// One rule in one item.
struct ItemTally {
  Tally tally;
  std::deque<std::int64_t> window;  // times of the latest timed lines, oldest first
  std::optional<TimeScale> scale;
  bool reached = false;
  bool anyTimed = false;

  void addTime(const Threshold& threshold, std::optional<LineTime> time) {
    if (!time || (scale && *scale != time->scale)) return;
    scale = time->scale;
    anyTimed = true;
    window.push_back(time->seconds);
    while (!window.empty() && window.back() - window.front() > threshold.seconds) {
      window.pop_front();
    }
    // Lines out of order (a clock set back) keep the window short rather than wrong.
    while (window.size() > 1 && window.back() < window.front()) window.pop_front();
    if (window.size() >= threshold.count) reached = true;
    if (window.size() > threshold.count) window.pop_front();
  }

  bool counts(const std::optional<Threshold>& threshold) const {
    if (!threshold) return true;
    return anyTimed ? reached : tally.count >= threshold->count;
  }
};

// The rules that count in one item, each with its tally there.
using ItemResult = std::vector<std::pair<std::uint32_t, Tally>>;

ItemResult tallyItem(std::size_t index, std::string_view text,
                     const std::vector<LineMatch>& matches, const RuleEngine& engine,
                     const std::vector<bool>& applies) {
  const std::vector<Rule>& rules = engine.rules();
  std::vector<ItemTally> items(rules.size());
  for (const LineMatch& match : matches) {
    if (!applies[match.rule]) continue;
    const Rule& rule = rules[match.rule];
    ItemTally& item = items[match.rule];
    const LinePlace place{index, match.line};
    if (item.tally.count == 0) item.tally.first = place;
    item.tally.last = place;
    ++item.tally.count;
    const std::string_view line = text.substr(match.lineBegin, match.lineEnd - match.lineBegin);
    if (!rule.detail.empty() && item.tally.details.size() < kMaxDetails) {
      if (std::optional<std::string> detail = engine.detailOf(match.rule, line)) {
        item.tally.keepDetail(*detail);
      }
    }
    if (rule.threshold) item.addTime(*rule.threshold, lineTime(line));
  }
  ItemResult result;
  for (std::uint32_t r = 0; r < rules.size(); ++r) {
    if (items[r].tally.count > 0 && items[r].counts(rules[r].threshold)) {
      result.emplace_back(r, std::move(items[r].tally));
    }
  }
  return result;
}

// Below this many code units in all, threads cost more than they save.
constexpr std::size_t kUnitsPerThread = std::size_t{1} << 20;
constexpr unsigned kMaxThreads = 4;

struct ItemWork {
  std::size_t index;
  const Text* text;
  std::vector<bool> applies;
};

// Scans the items on a few threads at once when they are large, each thread with its own
// scanner; the results are merged afterwards in item order, so they do not depend on which
// thread took which item.
std::vector<ItemResult> scanItems(const std::vector<ItemWork>& work, const RuleEngine& engine) {
  std::size_t units = 0;
  for (const ItemWork& item : work) units += item.text->size();
  const unsigned threads =
      platform::threadsWorthFor(units, work.size(), kUnitsPerThread, kMaxThreads);
  std::vector<ItemResult> results(work.size());
  struct ScanSpace {
    RuleEngine::Scanner scanner;
    std::string utf8;
  };
  platform::forEachInParallel(
      work.size(), threads,
      [&] {
        return ScanSpace{RuleEngine::Scanner(engine), {}};
      },
      [&](ScanSpace& space, std::size_t i) {
        displayUtf8(*work[i].text, space.utf8);
        results[i] = tallyItem(work[i].index, space.utf8, space.scanner.matchLines(space.utf8),
                               engine, work[i].applies);
      });
  return results;
}

std::vector<Finding> rankedFindings(const RuleEngine& engine, const std::vector<Tally>& tallies) {
  std::vector<Finding> found;
  for (std::size_t r = 0; r < tallies.size(); ++r) {
    const Tally& tally = tallies[r];
    if (tally.count == 0) continue;
    const Rule& rule = engine.rules()[r];
    Finding finding;
    finding.ruleId = rule.id;
    finding.title = textOfUtf8(rule.title);
    finding.severity = rule.severity;
    finding.count = tally.count;
    finding.first = tally.first;
    finding.last = tally.last;
    for (const std::string& detail : tally.details) finding.details.push_back(textOfUtf8(detail));
    finding.hint = textOfUtf8(rule.hint);
    found.push_back(std::move(finding));
  }
  std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
    if (a.severity != b.severity) return a.severity < b.severity;
    if (a.count != b.count) return a.count > b.count;
    return a.ruleId < b.ruleId;
  });
  return found;
}

bool namesItem(const Rule& rule, const qz::Dictionary& item, std::u16string_view key) {
  const qz::PropertyValue* value = item.find(Text(key));
  const Text* text = value != nullptr ? value->text() : nullptr;
  if (text == nullptr) return false;
  const std::string name = qz::utf8ForDisplay(*text);
  return std::find(rule.items.begin(), rule.items.end(), name) != rule.items.end();
}

}  // namespace

bool ruleAppliesTo(const Rule& rule, const qz::Dictionary& item) {
  if (rule.items.empty()) return true;
  for (std::u16string_view key : {u"_name", u"description", u"source", u"path"}) {
    if (namesItem(rule, item, key)) return true;
  }
  return false;
}

std::vector<Finding> reportFindings(const qz::Dictionary& report, const RuleEngine& engine) {
  std::vector<Tally> tallies(engine.rules().size());
  const qz::PropertyValue* itemsValue = report.find(u"_items");
  const qz::List* items = itemsValue != nullptr ? itemsValue->list() : nullptr;
  if (items == nullptr || engine.rules().empty()) return {};
  std::vector<ItemWork> work;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const qz::Dictionary* item = (*items)[i].dictionary();
    if (item == nullptr) continue;
    const qz::PropertyValue* contents = item->find(u"contents");
    const Text* text = contents != nullptr ? contents->text() : nullptr;
    if (text == nullptr || text->empty()) continue;
    std::vector<bool> applies(engine.rules().size());
    for (std::size_t r = 0; r < applies.size(); ++r) {
      applies[r] = ruleAppliesTo(engine.rules()[r], *item);
    }
    work.push_back({i, text, std::move(applies)});
  }
  for (const ItemResult& result : scanItems(work, engine)) {
    for (const auto& [rule, tally] : result) tallies[rule].add(tally);
  }
  return rankedFindings(engine, tallies);
}

std::vector<Finding> textFindings(std::string_view utf8, const RuleEngine& engine) {
  std::vector<Tally> tallies(engine.rules().size());
  const ItemResult result = tallyItem(0, utf8, engine.matchLines(utf8), engine,
                                      std::vector<bool>(engine.rules().size(), true));
  for (const auto& [rule, tally] : result) tallies[rule].add(tally);
  return rankedFindings(engine, tallies);
}

}  // namespace findings
