// The whole value is built from the reader's tokens, one container at a time.
#include "host/fleet/saved_report.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "host/fleet/file_chunks.h"
#include "host/render/item_coverage.h"

namespace qz::fleet {
namespace {

// Turns JSON tokens back into property values and sorts them into a header and a report
// dictionary. readSavedReport walks the top-level object itself and hands each member's value to
// Builder, which recurses through nested containers on the same reader. Since they share that
// reader, each call has to consume exactly its own value, or the next one starts in the wrong
// place. The first failure ends the whole read. After the last member, the header's texts are
// copied into named fields and its coverage is converted apart.
constexpr std::u16string_view kDateKey = u"lastModified";

// Whole numbers are tried as signed, then unsigned, then double: 18446744073709551615 overflows
// the signed type but fits the unsigned one, while 18446744073709551616 fits neither and becomes a
// double.
Number numberOf(const std::string& literal) {
  const char* begin = literal.data();
  const char* end = begin + literal.size();
  if (literal.find_first_of(".eE") == std::string::npos) {
    std::int64_t signedValue = 0;
    if (std::from_chars(begin, end, signedValue).ec == std::errc{}) return Number(signedValue);
    std::uint64_t unsignedValue = 0;
    if (std::from_chars(begin, end, unsignedValue).ec == std::errc{}) {
      return Number(unsignedValue);
    }
  }
  double value = 0;
  const auto [at, problem] = std::from_chars(begin, end, value);
  if (problem == std::errc::result_out_of_range) {
    value = literal.front() == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return Number(value);
}

// valueOf is entered with the value's first token already read and, on success, returns with its
// last one consumed, so the caller's next token is the one after the value.
struct Builder {
  JsonPullReader& reader;
  std::string problem;

  // The value that begins with `token`; nothing after an error.
  std::optional<PropertyValue> valueOf(JsonToken token, std::u16string_view key) {
    switch (token) {
      case JsonToken::kString:
        // A member of this name becomes a date at any depth; a text that does not parse as one
        // falls through and stays text.
        if (key == kDateKey) {
          if (std::optional<Date> date = dateOfIsoText(reader.text())) return *date;
        }
        return PropertyValue(reader.text());
      case JsonToken::kNumber:
        return PropertyValue(numberOf(reader.number()));
      case JsonToken::kTrue:
        return PropertyValue(u"true");
      case JsonToken::kFalse:
        return PropertyValue(u"false");
      case JsonToken::kNull:
        // No JSON number literal yields NaN, so null cannot be confused with a number the file
        // held.
        return PropertyValue(Number(std::numeric_limits<double>::quiet_NaN()));
      case JsonToken::kBeginArray: {
        List list;
        for (JsonToken next = reader.next(); next != JsonToken::kEndArray; next = reader.next()) {
          std::optional<PropertyValue> element = valueOf(next, u"");
          if (!element) return std::nullopt;
          list.push_back(std::move(*element));
        }
        return PropertyValue(std::move(list));
      }
      case JsonToken::kBeginObject: {
        std::optional<Dictionary> dictionary = membersOf();
        if (!dictionary) return std::nullopt;
        return PropertyValue(std::move(*dictionary));
      }
      default:
        break;
    }
    // Reached on an error token or one that cannot begin a value. The innermost call records the
    // reason, and the callers only pass the empty result up.
    if (problem.empty()) problem = reader.error();
    return std::nullopt;
  }

  // The members of the object whose opening token was just read.
  std::optional<Dictionary> membersOf() {
    Dictionary dictionary;
    for (JsonToken token = reader.next(); token != JsonToken::kEndObject; token = reader.next()) {
      // An error token lands here too, which is what ends the loop when the object is never
      // closed.
      if (token != JsonToken::kKey) {
        problem = reader.error();
        return std::nullopt;
      }
      // The key is taken before valueOf moves the reader on, because it is needed again once the
      // value is complete.
      const Text key = reader.text();
      std::optional<PropertyValue> value = valueOf(reader.next(), key);
      if (!value) return std::nullopt;
      dictionary.set(key, std::move(*value));
    }
    return dictionary;
  }
};

// The caller must make sure that the text reaches at + count. Digits alone never give a negative
// value, so -1 marks a non-digit without ambiguity.
int digitsAt(std::u16string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return -1;
    value = value * 10 + (text[i] - u'0');
  }
  return value;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years run from March, which puts the leap day last. For 1970-01-01 the year becomes 1969: era
  // 4, year of era 369, day of year 306, day of era 135080, and 4 * 146097 + 135080 - 719468 is 0.
  year -= month <= 2 ? 1 : 0;
  // Division truncates towards zero, so negative years are shifted by 399 to round down: January
  // of year 0 counts as year -1, giving era -1 and year of era 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // With March as month 0, the division gives the days before each month: 0 for March, 31 for
  // April, 61 for May, 337 for February.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The JSON form of the coverage with its values as the module's facts give them: the dates
// of the messages as dates, not the texts JSON keeps them as, and whether the messages left
// out were all counted as a number, not "yes" or "no".
PropertyValue coverageAsFacts(const PropertyValue& coverage) {
  const Dictionary* byKey = coverage.dictionary();
  if (byKey == nullptr) return coverage;
  Dictionary converted;
  for (std::size_t i = 0; i < byKey->size(); ++i) {
    const Dictionary* item = byKey->valueAt(i).dictionary();
    if (item == nullptr) {
      converted.set(byKey->keys()[i], byKey->valueAt(i));
      continue;
    }
    Dictionary facts;
    for (std::size_t j = 0; j < item->size(); ++j) {
      const Text& key = item->keys()[j];
      const PropertyValue& value = item->valueAt(j);
      const Text* text = value.text();
      std::optional<Date> date;
      if (text != nullptr && (key == u"oldestMessage" || key == u"newestMessage")) {
        date = dateOfIsoText(*text);
      }
      if (date) {
        facts.set(key, *date);
      } else if (text != nullptr && key == u"messagesMoreCounted" &&
                 (*text == u"yes" || *text == u"no")) {
        facts.set(key, Number(std::uint64_t{*text == u"yes" ? 1U : 0U}));
      } else {
        facts.set(key, value);
      }
    }
    converted.set(byKey->keys()[i], std::move(facts));
  }
  return converted;
}

}  // namespace

std::optional<Date> dateOfIsoText(std::u16string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' ||
      text[13] != u':' || text[16] != u':' || text[19] != u'Z') {
    return std::nullopt;
  }
  const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
  const int second = digitsAt(text, 17, 2);
  // A field with a non-digit arrives as -1 and fails its lower bound here.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t days = daysFromCivil(year, month, day);
  // A day past its month's end (February 30) is no date the writer makes.
  const std::int64_t nextMonth =
      month < 12 ? daysFromCivil(year, month + 1, 1) : daysFromCivil(year + 1, 1, 1);
  // Surplus days run on into the next month: February 29, 2026 gets the same count as March 1 and
  // is refused, while February 29, 2028 stays below it.
  if (days >= nextMonth) return std::nullopt;
  return Date{static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second)};
}

Result<SavedReport> readSavedReport(JsonPullReader& reader) {
  Builder builder{reader, {}};
  const JsonToken first = reader.next();
  if (first == JsonToken::kError) return Error{reader.error()};
  if (first != JsonToken::kBeginObject) return Error{"not a report: no JSON object"};
  // Each member goes where it belongs as it is read, so the report is never held twice.
  SavedReport saved;
  bool haveHeader = false;
  for (JsonToken token = reader.next(); token != JsonToken::kEndObject; token = reader.next()) {
    if (token != JsonToken::kKey) return Error{reader.error()};
    const Text key = reader.text();
    std::optional<PropertyValue> value = builder.valueOf(reader.next(), key);
    if (!value) return Error{builder.problem.empty() ? reader.error() : builder.problem};
    // The header never enters the report dictionary. The first one that is an object wins; later
    // ones, and any that are not objects, are dropped.
    if (key != kHeaderJsonKey) {
      saved.report.set(key, std::move(*value));
    } else if (const Dictionary* header = value->dictionary(); header != nullptr && !haveHeader) {
      haveHeader = true;
      saved.headerMembers = *header;
    }
  }
  // The closing brace must be the end of the input, so a report with more content after it is
  // refused.
  if (reader.next() != JsonToken::kEnd) return Error{reader.error()};
  if (!haveHeader) return Error{"not a report: no \"reportHeader\" object"};
  for (const HeaderField& field : kHeaderFields) {
    if (const PropertyValue* value = saved.headerMembers.find(Text(field.key))) {
      // A field that is missing or not a text leaves its place in the header as it was;
      // headerMembers still holds whatever was read.
      if (const Text* text = value->text()) saved.header.*field.text = *text;
    }
  }
  // What the items covered, with their lines' levels, read back for the page and the text.
  if (const PropertyValue* coverage = saved.headerMembers.find(u"coverage")) {
    // The conversion works on a separate dictionary, so headerMembers keeps the coverage in its
    // JSON form.
    Dictionary facts;
    facts.set(u"items", coverageAsFacts(*coverage));
    const PropertyValue wrapped(std::move(facts));
    saved.header.coverage = itemCoverageOf(&wrapped);
  }
  return saved;
}

Result<SavedReport> loadSavedReport(const std::string& path) {
  JsonPullReader reader(fileChunks(path));
  return readSavedReport(reader);
}

}  // namespace qz::fleet
