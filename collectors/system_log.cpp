// System log message collector: searches the default store from the newest message back in
// batches of 500, one line per message, until the soft limit is reached. Each line is made
// from its message straight into the item's text, newest first, and the order is turned
// round in place once at the end, so the text costs linear time although each line belongs
// in front of the lines before it, and no line is ever held apart from the text.
#include "collectors/system_log.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/date_formatter.h"
#include "base/text/iso_date_text.h"
#include "base/text/leading_integer.h"
#include "base/text/roman_code_page.h"
#include "base/text/utf8.h"
#include "logitem/truncation_marker.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/kernel_messages.h"
#include "platform/vek/vek_handle.h"

namespace logs {
namespace {

constexpr std::uint64_t kBatchSize = 500;
constexpr std::size_t kLineCapacity = 1000;
constexpr std::string_view kOpenFailedLine = "vek_open_path(NULL, 0) failed";
constexpr std::u16string_view kStorePath = u"/var/log/vek";

// The item's text while it is gathered: the lines newest first, each followed by its
// separator, in the one text that becomes the item's; every line is decoded straight into it.
// Only each line's length is kept beside it, so that the order can be turned round in place
// at the end: the whole text reversed, then each line on its own, which leaves the lines
// oldest first and each one reading forwards again.
class LinesNewestFirst {
 public:
  LinesNewestFirst() { lengths_.reserve(kLineCapacity); }

  // Appends "%@ %s[%s]: %s" (the date text, the sender, the PID in brackets and the message
  // text) as the next older line; its length in code units.
  std::size_t add(const Text& dateText, const char* sender, const char* pid, const char* message) {
    reserveLine(dateText, {sender, pid, message});
    if (!lengths_.empty()) text_ += u'\n';
    const std::size_t start = text_.size();
    text_ += dateText;
    text_ += u' ';
    appendDecoded(sender);
    text_ += u'[';
    appendDecoded(pid);
    text_ += u"]: ";
    appendDecoded(message);
    lengths_.push_back(text_.size() - start);
    return lengths_.back();
  }

  // How many lines of the text the line added last spans (its message or sender may hold
  // line breaks).
  std::uint64_t linesOfLast() const {
    const auto end = text_.end();
    return 1 + static_cast<std::uint64_t>(
                   std::count(end - static_cast<std::ptrdiff_t>(lengths_.back()), end, u'\n'));
  }

  void markTruncated() { truncated_ = true; }
  bool truncated() const { return truncated_; }

  // The lines oldest first, joined with "\n", behind the "..." line when cut.
  Text takeOldestFirst() && {
    if (truncated_) {
      if (!lengths_.empty()) text_ += u'\n';
      text_ += kTruncationMarker;
      lengths_.push_back(kTruncationMarker.size());
    }
    std::reverse(text_.begin(), text_.end());
    auto at = text_.begin();
    for (auto length = lengths_.rbegin(); length != lengths_.rend(); ++length) {
      std::reverse(at, at + static_cast<std::ptrdiff_t>(*length));
      at += static_cast<std::ptrdiff_t>(*length);
      if (at != text_.end()) ++at;  // the separator, one code unit, reads the same either way
    }
    return std::move(text_);
  }

 private:
  // Room for the line and for the "..." line after it, whichever decoding each byte string
  // takes (neither gives more code units than bytes), so that the text grows only by its own
  // doubling, and never by a copy for the marker at the end: a copy of a long text costs as
  // much again as the text while it lasts.
  void reserveLine(const Text& dateText, std::initializer_list<const char*> parts) {
    std::size_t size = text_.size() + 1 + dateText.size() + 4 + 1 + kTruncationMarker.size();
    for (const char* part : parts) {
      if (part != nullptr) size += std::char_traits<char>::length(part);
    }
    if (size > text_.capacity()) text_.reserve(std::max(size, 2 * text_.capacity()));
  }

  // A store's byte string as UTF-8 where it is valid, else with the code page.
  void appendDecoded(const char* bytes) {
    if (bytes == nullptr) return;
    const std::string_view view(bytes);
    if (!platform::appendUtf8Strict(view, text_)) platform::appendRomanCodePage(view, text_);
  }

  Text text_;
  std::vector<std::size_t> lengths_;
  bool truncated_ = false;
};

// The date texts of one batch, from the batch's own formatter, made at the batch's first
// date: a batch without dates costs no formatter, and a run without dates never loads the
// date library. Neighbouring messages often share a second, so the text of the last date is
// kept and used again.
class BatchDates {
 public:
  BatchDates(const StoreItemOptions& options) : iso_(options.isoDates), utc_(options.utc) {}

  const Text& textOf(std::optional<qz::Date> date) {
    if (!last_ || *last_ != date) {
      if (date && iso_) {
        lastText_ = Text();
        platform::appendUtf8Strict(
            platform::isoDateWithOffset(static_cast<std::int64_t>(date->secondsSince1970), utc_),
            lastText_);
        last_ = date;
        return lastText_;
      }
      if (date && !formatter_) {
        formatter_.emplace(platform::DateFormatStyle::kMedium, platform::DateFormatStyle::kMedium);
      }
      lastText_ = date ? formatter_->format(date) : Text();
      last_ = date;
    }
    return lastText_;
  }

 private:
  bool iso_;
  bool utc_;
  std::optional<platform::DateFormatter> formatter_;
  std::optional<std::optional<qz::Date>> last_;
  Text lastText_;
};

// The leading decimal integer of a "Time" value, as seconds since 1970: white space and a
// sign may lead, reading stops at the first other character, no digits give 0.
qz::Date dateOfTime(const char* time) {
  return qz::Date{static_cast<double>(platform::leadingDecimalInteger(time))};
}

// The level of a message's "Level" value: 0 to 7, or -1.
int levelOf(const char* value) {
  if (value == nullptr || value[0] < '0' || value[0] > '7' || value[1] != '\0') return -1;
  return value[0] - '0';
}

// The facts of the lines as they are gathered, newest first, turned round at the end.
class FactsGathering {
 public:
  explicit FactsGathering(StoreItemFacts* facts) : facts_(facts) {}
  bool wanted() const { return facts_ != nullptr; }

  void kept(std::optional<qz::Date> date, int level, std::uint64_t lines) {
    if (facts_ == nullptr) return;
    ++facts_->kept;
    if (date) {
      if (!facts_->newest) facts_->newest = date;
      facts_->oldest = date;
    }
    addLevelRun(facts_->levelRuns, level, lines);
  }

  // The runs oldest line first, the truncation marker's line before them when cut.
  void finish(bool truncated) {
    if (facts_ == nullptr) return;
    if (truncated) addLevelRun(facts_->levelRuns, -1, 1);
    std::reverse(facts_->levelRuns.begin(), facts_->levelRuns.end());
  }

 private:
  StoreItemFacts* facts_;
};

// Counts the messages with "Message" left in `response`, the batch the limit was reached in,
// which the search has found already; then one search for a single message says whether the
// store holds more. Counting further would read as many messages again as the item keeps, at
// the cost of each, so past the batch the count is a lower bound ("more than").
void countMore(vek_object* store, vek_object* query, vek::Handle& response, std::uint64_t& resume,
               StoreItemFacts& facts) {
  facts.more = 0;
  while (vek_object* message = vek_next(response.get())) {
    if (vek_get(message, "Message") != nullptr) ++facts.more;
  }
  response.reset(vek_match(store, query, &resume, resume, 1, 0, -1));
  facts.moreCounted = !response;
  response.reset();
}

}  // namespace

Text stringWithResultsOfVEKQuery(const platform::System& system, vek_object* query,
                                 std::uint64_t maxSize, std::optional<qz::Date>* lastModified,
                                 const StoreOpenedSink& storeOpened,
                                 const StoreItemOptions& options) {
  if (lastModified != nullptr) lastModified->reset();
  if (options.facts != nullptr) *options.facts = StoreItemFacts{};
  LinesNewestFirst lines;
  FactsGathering facts(options.facts);

  vek::Handle store(vek_open_path(nullptr, 0));
  if (storeOpened) storeOpened(vek::storeIdentity(store.get()));
  if (!store) {
    system.log().writeLine(kOpenFailedLine);
    return Text();
  }
  if (maxSize == 0) return Text();

  std::optional<qz::Date> firstDate;
  std::uint64_t total = 0;
  std::uint64_t resume = VEK_START_NEWEST;
  vek::Handle response(vek_match(store.get(), query, &resume, VEK_START_NEWEST, kBatchSize, 0, -1));
  while (response && !lines.truncated()) {
    BatchDates dates(options);
    while (vek_object* message = vek_next(response.get())) {
      const char* text = vek_get(message, "Message");
      if (text == nullptr) continue;
      const char* time = vek_get(message, "Time");
      // A message without "Time" has no date, and the formatter gives no date the empty text.
      std::optional<qz::Date> date;
      if (time != nullptr) date = dateOfTime(time);
      if (date && !firstDate) firstDate = date;
      total +=
          lines.add(dates.textOf(date), vek_get(message, "Sender"), vek_get(message, "PID"), text);
      if (facts.wanted()) facts.kept(date, levelOf(vek_get(message, "Level")), lines.linesOfLast());
      if (total >= maxSize) {
        lines.markTruncated();
        break;
      }
    }
    // Counted only for a narrowed selection, whose size the count describes; beyond the
    // whole store's limit the messages left out stay uncounted, since counting them would
    // double what a default report reads.
    if (lines.truncated() && facts.wanted()) {
      if (!options.narrowing.empty()) {
        countMore(store.get(), query, response, resume, *options.facts);
      } else {
        options.facts->more = 0;
        options.facts->moreCounted = false;
      }
    }
    response.reset();
    if (!lines.truncated()) {
      response.reset(vek_match(store.get(), query, &resume, resume, kBatchSize, 0, -1));
    }
  }
  // A store that could not read all the items needed says so, not passing part as whole.
  if (const std::string problems = vek::takeReadProblems(store.get()); !problems.empty()) {
    system.log().writeLine(problems);
  }
  store.reset();
  if (lastModified != nullptr) *lastModified = firstDate;
  facts.finish(lines.truncated());
  return std::move(lines).takeOldestFirst();
}

namespace {

LogItem systemLogItem(std::u16string_view name, Text contents,
                      std::optional<qz::Date> lastModified) {
  const qz::Number length(static_cast<std::uint64_t>(contents.size()));
  return buildStoreLogItem(LogItemKind::kSystemLog, name, kStorePath, length, std::move(contents),
                           lastModified);
}

}  // namespace

std::optional<LogItem> vekMessagesItem(const platform::System& system, std::uint64_t maxSize,
                                       const StoreOpenedSink& storeOpened,
                                       const StoreItemOptions& options) {
  bool made = true;
  const vek::Handle narrowed = narrowingQueryList(options.narrowing, made);
  std::optional<qz::Date> lastModified;
  // A narrowing that cannot be made searches nothing, rather than more than was asked.
  Text contents = made ? stringWithResultsOfVEKQuery(system, narrowed.get(), maxSize, &lastModified,
                                                     storeOpened, options)
                       : Text();
  return systemLogItem(u"vek_messages_description", std::move(contents), lastModified);
}

std::optional<LogItem> kernelMessagesItem(const platform::System& system, std::uint64_t maxSize,
                                          const StoreOpenedSink& storeOpened,
                                          const StoreItemOptions& options) {
  vek::Handle queryList(vek_new(VEK_KIND_QUERY_LIST));
  if (!queryList) return std::nullopt;
  // Without a query the empty list is searched all the same.
  if (vek::Handle query(vek_new(VEK_KIND_QUERY)); query) {
    // The kernel's own messages, by what the store itself knows, not by a sender's name.
    vek::selectKernelMessages(query.get());
    // A narrowing that cannot be made searches nothing, rather than more than was asked.
    if (addNarrowingTerms(query.get(), options.narrowing) != 0) maxSize = 0;
    vek_append(queryList.get(), query.get());
  } else if (!options.narrowing.empty()) {
    maxSize = 0;
  }
  std::optional<qz::Date> lastModified;
  Text contents = stringWithResultsOfVEKQuery(system, queryList.get(), maxSize, &lastModified,
                                              storeOpened, options);
  return systemLogItem(u"kernel_log_description", std::move(contents), lastModified);
}

}  // namespace logs
