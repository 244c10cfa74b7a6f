// System log message collector: searches the default store from the newest message back in
// batches of 500, one line per message, until the soft limit is reached. Lines are collected
// newest first and joined in reverse once at the end, so the text costs linear time although
// each line belongs in front of the lines before it.
#include "collectors/system_log.h"

#include <cstdlib>
#include <vector>

#include "platform/text/date_formatter.h"
#include "platform/text/roman_code_page.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/kernel_messages.h"
#include "platform/vek/vek_handle.h"

namespace logs {
namespace {

constexpr std::uint64_t kBatchSize = 500;
constexpr std::size_t kLineCapacity = 1000;
constexpr std::u16string_view kTruncationMarker = u"...";
constexpr std::string_view kOpenFailedLine = "vek_open_path(NULL, 0) failed";
constexpr std::u16string_view kStorePath = u"/var/log/vek";

struct CollectedLines {
  std::vector<Text> newestFirst;
  bool truncated = false;
};

// The date texts of one batch, from the batch's own formatter. Neighbouring messages often
// share a second, so the text of the last date is kept and used again.
class BatchDates {
 public:
  const Text& textOf(std::optional<qz::Date> date) {
    if (!last_ || *last_ != date) {
      lastText_ = formatter_.format(date);
      last_ = date;
    }
    return lastText_;
  }

 private:
  platform::DateFormatter formatter_{platform::DateFormatStyle::kMedium,
                                     platform::DateFormatStyle::kMedium};
  std::optional<std::optional<qz::Date>> last_;
  Text lastText_;
};

// The leading decimal integer of a "Time" value, as seconds since 1970: white space and a
// sign may lead, reading stops at the first other character, no digits give 0.
qz::Date dateOfTime(const char* time) {
  return qz::Date{static_cast<double>(std::strtoll(time, nullptr, 10))};
}

Text decoded(const char* bytes) {
  return bytes == nullptr ? Text() : platform::decodeUtf8OrRomanCodePage(bytes);
}

// "%@ %s[%s]: %s": the date text, the sender, the PID in brackets and the message text.
Text lineOf(const Text& dateText, const char* sender, const char* pid, const char* message) {
  return dateText + u" " + decoded(sender) + u"[" + decoded(pid) + u"]: " + decoded(message);
}

Text joinOldestFirst(const CollectedLines& lines) {
  std::size_t size = lines.truncated ? kTruncationMarker.size() + 1 : 0;
  for (const Text& line : lines.newestFirst) size += line.size() + 1;
  Text text;
  text.reserve(size);
  bool first = true;
  if (lines.truncated) {
    text += kTruncationMarker;
    first = false;
  }
  for (auto line = lines.newestFirst.rbegin(); line != lines.newestFirst.rend(); ++line) {
    if (!first) text += u'\n';
    first = false;
    text += *line;
  }
  return text;
}

}  // namespace

Text stringWithResultsOfVEKQuery(const platform::System& system, vek_object* query,
                                 std::uint64_t maxSize, std::optional<qz::Date>* lastModified) {
  if (lastModified != nullptr) lastModified->reset();
  CollectedLines lines;
  lines.newestFirst.reserve(kLineCapacity);

  vek::Handle store(vek_open_path(nullptr, 0));
  if (!store) {
    system.log().writeLine(kOpenFailedLine);
    return Text();
  }
  if (maxSize == 0) return Text();

  std::optional<qz::Date> firstDate;
  std::uint64_t total = 0;
  std::uint64_t resume = VEK_START_NEWEST;
  vek::Handle response(vek_match(store.get(), query, &resume, VEK_START_NEWEST, kBatchSize, 0, -1));
  while (response && !lines.truncated) {
    BatchDates dates;
    while (vek_object* message = vek_next(response.get())) {
      const char* text = vek_get(message, "Message");
      if (text == nullptr) continue;
      const char* time = vek_get(message, "Time");
      // A message without "Time" has no date, and the formatter gives no date the empty text.
      std::optional<qz::Date> date;
      if (time != nullptr) date = dateOfTime(time);
      if (date && !firstDate) firstDate = date;
      lines.newestFirst.push_back(
          lineOf(dates.textOf(date), vek_get(message, "Sender"), vek_get(message, "PID"), text));
      total += lines.newestFirst.back().size();
      if (total >= maxSize) {
        lines.truncated = true;
        break;
      }
    }
    response.reset();
    if (!lines.truncated) {
      response.reset(vek_match(store.get(), query, &resume, resume, kBatchSize, 0, -1));
    }
  }
  // A store that could not read all the items needed says so, not passing part as whole.
  if (const std::string problems = vek::takeReadProblems(store.get()); !problems.empty()) {
    system.log().writeLine(problems);
  }
  store.reset();
  if (lastModified != nullptr) *lastModified = firstDate;
  return joinOldestFirst(lines);
}

namespace {

LogItem systemLogItem(std::u16string_view name, Text contents,
                      std::optional<qz::Date> lastModified) {
  const qz::Number length(static_cast<std::uint64_t>(contents.size()));
  return buildStoreLogItem(LogItemKind::kSystemLog, name, kStorePath, length, std::move(contents),
                           lastModified);
}

}  // namespace

std::optional<LogItem> vekMessagesItem(const platform::System& system, std::uint64_t maxSize) {
  std::optional<qz::Date> lastModified;
  Text contents = stringWithResultsOfVEKQuery(system, nullptr, maxSize, &lastModified);
  return systemLogItem(u"vek_messages_description", std::move(contents), lastModified);
}

std::optional<LogItem> kernelMessagesItem(const platform::System& system, std::uint64_t maxSize) {
  vek::Handle queryList(vek_new(VEK_KIND_QUERY_LIST));
  if (!queryList) return std::nullopt;
  // Without a query the empty list is searched all the same.
  if (vek::Handle query(vek_new(VEK_KIND_QUERY)); query) {
    // The kernel's own messages, by what the store itself knows, not by a sender's name.
    vek::selectKernelMessages(query.get());
    vek_append(queryList.get(), query.get());
  }
  std::optional<qz::Date> lastModified;
  Text contents = stringWithResultsOfVEKQuery(system, queryList.get(), maxSize, &lastModified);
  return systemLogItem(u"kernel_log_description", std::move(contents), lastModified);
}

}  // namespace logs
