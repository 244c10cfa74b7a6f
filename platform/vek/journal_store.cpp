// The system journal behind the client operations, through the journal library. A search
// walks entries from newest to oldest with the library's own cursor; a position is a number
// that this store object hands out for the cursor of the last entry a search examined.
#include "platform/vek/journal_store.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/vek/data_file.h"
#include "platform/vek/journal_mapping.h"
#include "platform/vek/search_deadline.h"
#include "platform/vek/vek_objects.h"

namespace vek {
namespace {

// The position from which no older entry remains.
constexpr std::uint64_t kJournalStart = 0;

std::string libraryError(const std::string& what, int negativeErrno) {
  return what + ": " + std::strerror(-negativeErrno);
}

// Positions: position n (from 1) stands for the n-th cursor this store handed out. A
// cursor names one entry for good, across rotated and interleaved files, where a timestamp
// or a sequence number alone does not; the table costs one cursor per search.
class CursorTable {
 public:
  std::uint64_t positionOf(std::string cursor) {
    if (!cursors_.empty() && cursors_.back() == cursor) return cursors_.size();
    cursors_.push_back(std::move(cursor));
    return cursors_.size();
  }
  // The cursor of a position, or NULL for a number this store never handed out.
  const std::string* cursorOf(std::uint64_t position) const {
    if (position == 0 || position > cursors_.size()) return nullptr;
    return &cursors_[position - 1];
  }

 private:
  std::vector<std::string> cursors_;
};

class JournalStore : public Store {
 public:
  explicit JournalStore(sd_journal* journal) : journal_(journal) {}
  ~JournalStore() override { sd_journal_close(journal_); }

  Result match(const Search& search) override;

 private:
  // Narrows the journal to the filter's matches; where the journal refuses one, nothing
  // narrows it (the queries' own check still decides).
  void applyFilter(const journal::Filter& filter);
  // Steps to the newest entry older than `start`: > 0 on an entry, 0 when none is left, < 0
  // on an error.
  int stepToFirst(const std::string* startCursor);
  // Reads the current entry's fields into fields_; false when they cannot be read.
  bool readEntry();
  // The position of the current entry.
  std::uint64_t currentPosition();

  sd_journal* journal_;
  CursorTable positions_;
  journal::EntryReader reader_;
  std::string bytes_;                      // the current entry's fields, copied
  std::vector<std::size_t> bounds_;        // per field: start, '=' and end in bytes_
  std::vector<format::FieldView> fields_;  // name and value of each field
  std::vector<format::FieldView> handed_;  // a message's fields as the response takes them
};

void JournalStore::applyFilter(const journal::Filter& filter) {
  sd_journal_flush_matches(journal_);
  if (filter.kind != journal::Filter::Kind::kMatches) return;
  bool first = true;
  for (const std::vector<std::string>& conjunction : filter.conjunctions) {
    if (!first && sd_journal_add_disjunction(journal_) < 0) {
      sd_journal_flush_matches(journal_);
      return;
    }
    first = false;
    for (const std::string& match : conjunction) {
      if (sd_journal_add_match(journal_, match.data(), match.size()) < 0) {
        sd_journal_flush_matches(journal_);
        return;
      }
    }
  }
}

int JournalStore::stepToFirst(const std::string* startCursor) {
  if (startCursor == nullptr) {
    const int r = sd_journal_seek_tail(journal_);
    return r < 0 ? r : sd_journal_previous(journal_);
  }
  int r = sd_journal_seek_cursor(journal_, startCursor->c_str());
  if (r < 0) return r;
  // After a seek the first step lands on the cursor's own entry when it is still there (and
  // still matches); that entry was examined already. Where it is gone (its file was removed)
  // the step lands on the nearest older entry, which is the next to examine.
  r = sd_journal_previous(journal_);
  if (r > 0 && sd_journal_test_cursor(journal_, startCursor->c_str()) > 0) {
    r = sd_journal_previous(journal_);
  }
  return r;
}

bool JournalStore::readEntry() {
  bytes_.clear();
  bounds_.clear();
  const void* data = nullptr;
  std::size_t length = 0;
  int r = 0;
  sd_journal_restart_data(journal_);
  // The library's data stays valid only until its next call: each field is copied at once.
  // Fields it cannot decompress are passed over, not the whole entry.
  while ((r = sd_journal_enumerate_available_data(journal_, &data, &length)) > 0) {
    const std::string_view field(static_cast<const char*>(data), length);
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    bounds_.push_back(bytes_.size());
    bounds_.push_back(bytes_.size() + equals);
    bytes_ += field;
    bounds_.push_back(bytes_.size());
  }
  if (r < 0) return false;
  fields_.clear();
  const std::string_view all(bytes_);
  for (std::size_t i = 0; i < bounds_.size(); i += 3) {
    fields_.push_back({all.substr(bounds_[i], bounds_[i + 1] - bounds_[i]),
                       all.substr(bounds_[i + 1] + 1, bounds_[i + 2] - bounds_[i + 1] - 1)});
  }
  return true;
}

// Without a cursor there is no way back to the entry: the walk ends as at the oldest entry.
std::uint64_t JournalStore::currentPosition() {
  char* cursor = nullptr;
  if (sd_journal_get_cursor(journal_, &cursor) < 0 || cursor == nullptr) return kJournalStart;
  std::string text(cursor);
  std::free(cursor);
  return positions_.positionOf(std::move(text));
}

Store::Result JournalStore::match(const Search& search) {
  if (search.start == kJournalStart) return {Handle(), kJournalStart};
  const std::string* startCursor = nullptr;
  if (search.start != VEK_START_NEWEST) {
    startCursor = positions_.cursorOf(search.start);
    if (startCursor == nullptr) return {};  // no position of this store: refused
  }
  const journal::Filter filter = journal::filterOf(search.queries);
  if (filter.kind == journal::Filter::Kind::kNothing) return {Handle(), kJournalStart};
  applyFilter(filter);

  const SearchDeadline deadline(search.durationSeconds);
  Handle holder(new Response);
  auto& response = *static_cast<Response*>(holder.get());
  std::uint64_t found = 0;
  bool outOfTime = false;
  // An error while stepping ends the walk as the oldest entry does.
  int step = stepToFirst(startCursor);
  for (std::uint64_t examined = 1; step > 0; ++examined) {
    std::optional<std::uint64_t> realtime;
    if (std::uint64_t usec = 0; sd_journal_get_realtime_usec(journal_, &usec) >= 0) {
      realtime = usec;
    }
    if (readEntry()) {
      const std::vector<format::FieldView>& message = reader_.messageFields(fields_, realtime);
      // Terms compare with whole values, as the journal's matches do, so a value holding a
      // NUL byte never equals a term.
      if (matchesQueries(search.queries, message)) {
        // The client hands out NUL-terminated strings: a value is cut at its first NUL byte.
        handed_.clear();
        for (const format::FieldView& field : message) {
          handed_.push_back({field.key, field.value.substr(0, field.value.find('\0'))});
        }
        response.add(handed_);
        ++found;
      }
    }
    if (found == search.count) break;
    if (deadline.passed(examined)) {
      outOfTime = true;
      break;
    }
    step = sd_journal_previous(journal_);
  }
  const std::uint64_t resume = step > 0 ? currentPosition() : kJournalStart;
  if (response.empty() && !outOfTime) holder.reset();
  return {std::move(holder), resume};
}

vek_object* storeOf(sd_journal* journal, std::string* error) {
  // Values come back whole, however long.
  sd_journal_set_data_threshold(journal, 0);
  try {
    return new JournalStore(journal);
  } catch (const std::bad_alloc&) {
    sd_journal_close(journal);
    fail(error, "out of memory");
    return nullptr;
  }
}

// Whether a daemon is bound to the datagram socket at `path`.
bool daemonListens(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool listens =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return listens;
}

}  // namespace

bool journalSupported() { return true; }

vek_object* openSystemJournal(std::string* error) {
  sd_journal* journal = nullptr;
  const int r = sd_journal_open(&journal, SD_JOURNAL_LOCAL_ONLY);
  if (r < 0) {
    fail(error, libraryError("cannot open the system journal", r));
    return nullptr;
  }
  return storeOf(journal, error);
}

vek_object* openJournalDirectory(const std::string& directory, std::string* error) {
  sd_journal* journal = nullptr;
  const int r = sd_journal_open_directory(&journal, directory.c_str(), 0);
  if (r < 0) {
    fail(error, libraryError("cannot open the journal in " + directory, r));
    return nullptr;
  }
  return storeOf(journal, error);
}

bool sendToJournal(const std::vector<Message>& messages, const std::string& socket,
                   std::string* error) {
  std::vector<std::vector<std::string>> entries;
  entries.reserve(messages.size());
  for (const Message& message : messages) {
    std::optional<std::vector<std::string>> fields = journal::fieldsToWrite(message, error);
    if (!fields) return false;
    entries.push_back(std::move(*fields));
  }
  if (!daemonListens(socket)) {
    return fail(error, "the journal daemon is not running (nothing listens at " + socket + ")");
  }
  std::vector<iovec> parts;
  for (std::size_t sent = 0; sent < entries.size(); ++sent) {
    parts.clear();
    for (std::string& field : entries[sent]) parts.push_back({field.data(), field.size()});
    const int r = sd_journal_sendv(parts.data(), static_cast<int>(parts.size()));
    if (r < 0) {
      return fail(error,
                  libraryError(
                      "cannot send to the journal after " + std::to_string(sent) + " messages", r));
    }
  }
  return true;
}

}  // namespace vek
