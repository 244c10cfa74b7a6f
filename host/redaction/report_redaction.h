// Redaction of a whole report: every text in it (item contents, sources, paths, names, at
// any depth of lists and dictionaries) goes through one Redactor, so every format renders
// the same redacted report. Keys, numbers and dates are left alone.
//
// A dry run counts what was replaced, by category, with the first few places, for a person
// to check before sending: `RedactionTally` and `dryRunText`.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/redaction/redactor.h"
#include "platform/qzsupport/property_value.h"

namespace redact {

class RedactionTally {
 public:
  static constexpr std::size_t kPlacesShown = 3;

  struct Place {
    std::string where;  // the text's place in the report: "_items[2].contents", "header"
    std::size_t line;   // from 1, within that text
    std::u16string original;
    std::u16string standIn;
  };
  struct PerCategory {
    std::size_t replaced = 0;  // every replacement, the same original counted each time
    std::vector<Place> first;  // the first kPlacesShown
  };

  // Counts the replacements of one text; `where` is asked for only when a place is kept.
  template <typename Where>
  void note(std::u16string_view text, const std::vector<Redactor::Finding>& found,
            const std::vector<const std::u16string*>& standIns, const Where& where) {
    for (std::size_t i = 0; i < found.size(); ++i) {
      PerCategory& c = categories_[static_cast<std::size_t>(found[i].category)];
      ++c.replaced;
      if (c.first.size() < kPlacesShown) {
        c.first.push_back(
            {where(), lineOf(text, found[i].begin),
             std::u16string(text.substr(found[i].begin, found[i].end - found[i].begin)),
             *standIns[i]});
      }
    }
  }
  const PerCategory& of(Category category) const {
    return categories_[static_cast<std::size_t>(category)];
  }

 private:
  static std::size_t lineOf(std::u16string_view text, std::size_t at);
  std::array<PerCategory, kCategoryCount> categories_;
};

// Redacts every text of the report; with a tally, counts what was replaced where.
void redactDictionary(qz::Dictionary& dictionary, Redactor& redactor,
                      RedactionTally* tally = nullptr);

// Redacts one text outside the report's dictionary (a header field), named `where`.
void redactText(std::u16string& text, Redactor& redactor, RedactionTally* tally,
                std::string_view where);

// The dry run's listing: one line per category replaced, with its counts and first places;
// the originals and their stand-ins only when `showValues`, escaped as the mapping file
// escapes them.
std::string dryRunText(const RedactionTally& tally, const Redactor& redactor, bool showValues);

}  // namespace redact
