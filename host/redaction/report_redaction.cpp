// A walk over the report's values, depth first, in the order a renderer meets them, so that
// stand-ins are numbered in reading order. A large report's texts are scanned on a few
// threads at once; the stand-ins are then given in the walk's order on this one, so the
// result is the same whatever the threads did first.
#include "host/redaction/report_redaction.h"

#include <algorithm>
#include <vector>

#include "base/system/parallel_work.h"
#include "base/text/utf8.h"
#include "base/text/visible_controls.h"
#include "host/redaction/redaction_map.h"

namespace redact {
namespace {

// Below this many code units in all, threads cost more than they save.
constexpr std::size_t kUnitsPerThread = std::size_t{1} << 20;
constexpr unsigned kMaxThreads = 4;
// A window of texts holds about this many code units per thread.
constexpr std::size_t kWindowUnitsPerThread = std::size_t{2} << 20;

// The texts in reading order; with `places`, each one's place as keys and list indices,
// which show no text of the report.
void collectTexts(qz::PropertyValue& value, std::vector<qz::PropertyValue*>& texts,
                  std::vector<std::string>* places, const std::string& place) {
  if (qz::List* list = value.list()) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      collectTexts((*list)[i], texts, places,
                   places ? place + "[" + std::to_string(i) + "]" : std::string());
    }
  } else if (qz::Dictionary* dictionary = value.dictionary()) {
    for (const platform::Text& key : dictionary->keys()) {
      if (qz::PropertyValue* member = dictionary->find(key)) {
        collectTexts(*member, texts, places,
                     places ? place + (place.empty() ? "" : ".") +
                                  platform::visibleName(platform::encodeUtf8Lossy(key))
                            : std::string());
      }
    }
  } else if (value.text() != nullptr) {
    texts.push_back(&value);
    if (places) places->push_back(place);
  }
}

unsigned threadsFor(const std::vector<qz::PropertyValue*>& texts) {
  std::size_t units = 0;
  for (const qz::PropertyValue* text : texts) units += text->text()->size();
  return platform::threadsWorthFor(units, texts.size(), kUnitsPerThread, kMaxThreads);
}

// Scanning each text may run on any thread; giving the stand-ins and rewriting run here,
// text after text. The texts go through in windows of a bounded size, so what redaction
// holds beside the report (what was found where) stays small whatever the report's size:
// the report itself is rewritten in place, one text at a time.
void redactTexts(const std::vector<qz::PropertyValue*>& texts, Redactor& redactor,
                 RedactionTally* tally, const std::vector<std::string>& places) {
  const unsigned threads = threadsFor(texts);
  const std::size_t windowUnits = kWindowUnitsPerThread * threads;
  std::vector<std::vector<Redactor::Finding>> found;
  std::vector<std::vector<const std::u16string*>> standIns;
  for (std::size_t begin = 0; begin < texts.size();) {
    std::size_t end = begin, units = 0;
    while (end < texts.size() && (end == begin || units < windowUnits)) {
      units += texts[end++]->text()->size();
    }
    const std::size_t count = end - begin;
    found.assign(count, {});
    standIns.assign(count, {});
    platform::forEachInParallel(
        count, threads, [] { return 0; },
        [&](int, std::size_t i) { found[i] = redactor.scan(*texts[begin + i]->text()); });
    // The rewriting too runs here: a text rewritten on another thread would take its room
    // from that thread's own heap, while the room of the text it replaces goes back to this
    // one's, and the report would in the end take its size twice.
    for (std::size_t i = 0; i < count; ++i) {
      qz::PropertyValue& value = *texts[begin + i];
      const platform::Text& text = *value.text();
      standIns[i] = redactor.standInsFor(text, found[i]);
      if (tally) tally->note(text, found[i], standIns[i], [&] { return places[begin + i]; });
      if (!found[i].empty())
        value = qz::PropertyValue(Redactor::replaced(text, found[i], standIns[i]));
    }
    begin = end;
  }
  // A person learned from where a name stood may be named before that place, and in texts
  // already done: a second pass, over every text, only for such people.
  if (redactor.hasLearnedNames()) {
    for (qz::PropertyValue* value : texts) {
      if (std::optional<platform::Text> text = redactor.learnedNamesReplaced(*value->text())) {
        *value = qz::PropertyValue(std::move(*text));
      }
    }
  }
}

}  // namespace

std::size_t RedactionTally::lineOf(std::u16string_view text, std::size_t at) {
  return static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, u'\n')) + 1;
}

void redactDictionary(qz::Dictionary& dictionary, Redactor& redactor, RedactionTally* tally) {
  std::vector<qz::PropertyValue*> texts;
  std::vector<std::string> places;
  for (const platform::Text& key : dictionary.keys()) {
    if (qz::PropertyValue* member = dictionary.find(key)) {
      collectTexts(*member, texts, tally ? &places : nullptr,
                   tally ? platform::visibleName(platform::encodeUtf8Lossy(key)) : std::string());
    }
  }
  redactTexts(texts, redactor, tally, places);
}

void redactText(std::u16string& text, Redactor& redactor, RedactionTally* tally,
                std::string_view where) {
  const std::vector<Redactor::Finding> found = redactor.scan(text);
  if (found.empty()) return;
  const std::vector<const std::u16string*> standIns = redactor.standInsFor(text, found);
  if (tally) tally->note(text, found, standIns, [&] { return std::string(where); });
  text = Redactor::replaced(text, found, standIns);
}

std::string dryRunText(const RedactionTally& tally, const Redactor& redactor, bool showValues) {
  std::size_t distinct[kCategoryCount] = {};
  for (const Replacement& r : redactor.replacements())
    ++distinct[static_cast<std::size_t>(r.category)];
  std::string out = "category\treplaced\tdistinct\tfirst places\n";
  bool any = false;
  for (std::size_t c = 0; c < kCategoryCount; ++c) {
    const Category category = static_cast<Category>(c);
    const RedactionTally::PerCategory& per = tally.of(category);
    if (per.replaced == 0) continue;
    any = true;
    out += std::string(categoryName(category)) + "\t" + std::to_string(per.replaced) + "\t" +
           std::to_string(distinct[c]) + "\t";
    for (std::size_t p = 0; p < per.first.size(); ++p) {
      const RedactionTally::Place& place = per.first[p];
      out += (p ? ", " : "") + place.where + " line " + std::to_string(place.line);
      if (showValues) {
        // Escaped as in the mapping file, then for a terminal (C1 controls too).
        out += platform::visibleText(" (" + escapedMappingText(place.original) + " -> " +
                                         escapedMappingText(place.standIn) + ")",
                                     platform::ControlContext::kLine);
      }
    }
    out += "\n";
  }
  if (!any) out += "nothing to replace\n";
  return out;
}

}  // namespace redact
