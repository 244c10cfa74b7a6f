// The system journal behind the client operations, through the journal library. A search
// walks the entries of all files from newest to oldest in one order; a position is a number
// that this store object hands out for the place in each file where a search stopped.
#include "platform/vek/journal_store.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "base/errors/errno_text.h"
#include "platform/vek/data_file.h"
#include "platform/vek/journal_boots.h"
#include "platform/vek/journal_entry_order.h"
#include "platform/vek/journal_mapping.h"
#include "platform/vek/journal_store_file.h"
#include "platform/vek/journal_store_pages.h"
#include "platform/vek/kernel_messages.h"
#include "platform/vek/search_deadline.h"
#include "platform/vek/vek_objects.h"

namespace vek {
namespace {

// The position from which no older entry remains.
constexpr std::uint64_t kJournalStart = 0;

std::string libraryError(const std::string& what, int negativeErrno) {
  return qz::errnoText(what, -negativeErrno);
}

// A file name as it may stand in a log line: bytes outside printable ASCII as \xNN.
std::string printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 0xF];
    }
  }
  return text;
}

// Where a walk stands in each file: not begun, on the entry of a cursor (the next to
// examine), or past its last entry.
struct FilePlace {
  journal::FileWalk::State state = journal::FileWalk::State::kUnopened;
  std::string cursor;
  bool operator==(const FilePlace&) const = default;
};
using WalkPlace = std::vector<FilePlace>;

// Positions: position n (from 1) stands for the n-th place this store handed out. A place
// names, for every file, the next entry to examine there, so it names one point in the
// walk's order of all entries, where a timestamp alone does not.
class PlaceTable {
 public:
  std::uint64_t positionOf(WalkPlace place) {
    if (places_.empty() || places_.back() != place) places_.push_back(std::move(place));
    return places_.size();
  }
  // The place of a position, or NULL for a number this store never handed out.
  const WalkPlace* placeOf(std::uint64_t position) const {
    if (position == 0 || position > places_.size()) return nullptr;
    return &places_[position - 1];
  }

 private:
  std::vector<WalkPlace> places_;
};

// The journal's order of entries across files (journal_entry_order.h) is no total order: it
// compares by sequence, boot or wall clock depending on the pair, and a walk by the library
// can repeat entries or never end. This store walks each file by itself and merges them: the
// next entry is the latest, by that order, of the files' next entries, ties going to the file
// first in the store's list (newest last entry first, then by name). Each file's entries
// come in the file's own order, so every entry is examined exactly once.
class JournalStore : public Store {
 public:
  explicit JournalStore(std::vector<journal::FileSummary> files);

  Result match(const Search& search) override;
  Handle boots() override;
  std::string takeReadProblems() override { return std::exchange(problems_, std::string()); }
  StoreIdentity identity() const override { return {kJournalStoreKind, folders_}; }

 private:
  // Puts every file where `place` says, under `filter`; false on a read failure.
  bool restore(const WalkPlace& place, const journal::Filter& filter);
  // The file whose next entry comes first in the walk's order, or NULL when all are passed
  // or the next entry is older than the window. An unopened file competes with the most its
  // newest entry can be, and is opened only when that could come first.
  journal::FileWalk* next();
  // Reads the current entry's fields into fields_: 0, or a negative errno when they cannot
  // be read.
  int readEntry(sd_journal* journal);
  WalkPlace currentPlace() const;
  bool allDone() const;
  void noteFailure(const journal::FileWalk& file, const char* doing, int negativeErrno);
  // Gives back the mapped pages of the files open now, when enough were mapped.
  void boundResidentPages();

  std::vector<std::string> folders_;  // of the files, each once, in the order opened
  std::vector<std::unique_ptr<journal::FileWalk>> files_;
  PlaceTable positions_;
  std::uint64_t livePosition_ = 0;  // the position the files stand at now, 0 for none
  journal::Filter liveFilter_;
  // The search's window in microseconds, both ends included: a file starts at its newest
  // entry no later than `latest_`, and the walk ends before entries older than `earliest_`.
  std::uint64_t earliest_ = 0;
  std::uint64_t latest_ = UINT64_MAX;
  bool windowPassed_ = false;  // the walk ended at the window's older end
  std::string problems_;
  journal::MappedPages pages_;
  std::vector<journal::FileIdentity> openFiles_;
  journal::EntryReader reader_;
  std::string bytes_;                      // the current entry's fields, copied
  std::vector<std::size_t> bounds_;        // per field: start, '=' and end in bytes_
  std::vector<format::FieldView> fields_;  // name and value of each field
  std::vector<format::FieldView> handed_;  // a message's fields as the response takes them
};

JournalStore::JournalStore(std::vector<journal::FileSummary> files) {
  for (const journal::FileSummary& file : files) {
    std::string folder = file.path.substr(0, file.path.rfind('/'));
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
      folders_.push_back(std::move(folder));
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.tailRealtime != b.tailRealtime ? a.tailRealtime > b.tailRealtime : a.path < b.path;
  });
  for (journal::FileSummary& file : files) {
    files_.push_back(std::make_unique<journal::FileWalk>(std::move(file)));
  }
}

void JournalStore::noteFailure(const journal::FileWalk& file, const char* doing,
                               int negativeErrno) {
  if (!problems_.empty()) problems_ += '\n';
  problems_ += "journal: cannot " + std::string(doing) + " " + printable(file.path()) + " (" +
               std::strerror(-negativeErrno) + "): its older entries are left out";
}

bool JournalStore::restore(const WalkPlace& place, const journal::Filter& filter) {
  using State = journal::FileWalk::State;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    journal::FileWalk& file = *files_[i];
    switch (place[i].state) {
      case State::kUnopened:
        file.reset();
        break;
      case State::kDone:
        file.markDone();
        break;
      case State::kAtEntry:
        if (const int r = file.resumeAt(place[i].cursor, filter); r < 0) {
          noteFailure(file, "read", r);
          return false;
        }
        break;
    }
  }
  return true;
}

// Whether `a`'s next entry comes after `b`'s. The sequence numbers count only between files of
// one sequence, and the content hashes only where all else ties, so only then are the
// entries' cursors read.
bool laterInOrder(const journal::FileWalk& a, const journal::FileWalk& b) {
  if (a.seqnumId() == b.seqnumId())
    return journal::compareEntries(a.order(true), b.order(true)) > 0;
  const int r = journal::compareClocks(a.order(), b.order());
  return r != 0 ? r > 0 : journal::compareEntries(a.order(true), b.order(true)) > 0;
}

journal::FileWalk* JournalStore::next() {
  using State = journal::FileWalk::State;
  for (;;) {
    // Each file's entries are taken to grow in time along it: once every file's next entry
    // (or an unopened file's last) is older than the window, nothing more lies within it.
    if (earliest_ > 0 && std::all_of(files_.begin(), files_.end(), [&](const auto& file) {
          return file->state() == State::kDone || file->newest() < earliest_;
        })) {
      windowPassed_ = !allDone();
      return nullptr;
    }
    // The latest of the open files' next entries, by the journal's order; a tie goes to the
    // file listed first, since only a strictly later entry replaces the best.
    journal::FileWalk* best = nullptr;
    for (const auto& file : files_) {
      if (file->state() != State::kAtEntry) continue;
      if (best == nullptr || laterInOrder(*file, *best)) {
        best = file.get();
      }
    }
    // An unopened file is opened, newest listed first, when its last entry may come later.
    journal::FileWalk* opening = nullptr;
    for (const auto& file : files_) {
      if (file->state() != State::kUnopened) continue;
      if (best == nullptr ||
          journal::mayHoldLater(file->order(), best->order(file->seqnumId() == best->seqnumId()))) {
        opening = file.get();
        break;
      }
    }
    if (opening == nullptr) return best;
    if (const int r = opening->startAtNewest(liveFilter_, latest_); r < 0) {
      noteFailure(*opening, "read", r);
      return nullptr;
    }
  }
}

int JournalStore::readEntry(sd_journal* journal) {
  bytes_.clear();
  bounds_.clear();
  const void* data = nullptr;
  std::size_t length = 0;
  int r = 0;
  sd_journal_restart_data(journal);
  // The library's data stays valid only until its next call: each field is copied at once.
  // Fields it cannot decompress are passed over, not the whole entry.
  while ((r = sd_journal_enumerate_available_data(journal, &data, &length)) > 0) {
    const std::string_view field(static_cast<const char*>(data), length);
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    bounds_.push_back(bytes_.size());
    bounds_.push_back(bytes_.size() + equals);
    bytes_ += field;
    bounds_.push_back(bytes_.size());
  }
  if (r < 0) return r;
  fields_.clear();
  const std::string_view all(bytes_);
  for (std::size_t i = 0; i < bounds_.size(); i += 3) {
    fields_.push_back({all.substr(bounds_[i], bounds_[i + 1] - bounds_[i]),
                       all.substr(bounds_[i + 1] + 1, bounds_[i + 2] - bounds_[i + 1] - 1)});
  }
  return 0;
}

WalkPlace JournalStore::currentPlace() const {
  WalkPlace place(files_.size());
  for (std::size_t i = 0; i < files_.size(); ++i) {
    place[i].state = files_[i]->state();
    if (place[i].state == journal::FileWalk::State::kAtEntry) place[i].cursor = files_[i]->cursor();
  }
  return place;
}

void JournalStore::boundResidentPages() {
  if (!pages_.dueAfterEntry()) return;
  openFiles_.clear();
  for (const auto& file : files_) {
    if (file->journal() != nullptr) openFiles_.push_back(file->identity());
  }
  journal::releaseMappedPages(openFiles_);
  pages_.released();
}

bool JournalStore::allDone() const {
  return std::all_of(files_.begin(), files_.end(), [](const auto& file) {
    return file->state() == journal::FileWalk::State::kDone;
  });
}

Store::Result JournalStore::match(const Search& search) {
  if (search.start == kJournalStart) return {Handle(), kJournalStart};
  const WalkPlace newest(files_.size());
  const WalkPlace* place = &newest;
  if (search.start != VEK_START_NEWEST) {
    place = positions_.placeOf(search.start);
    if (place == nullptr) return {};  // no position of this store: refused
  }
  const journal::Filter filter = journal::filterOf(search.queries);
  if (filter.kind == journal::Filter::Kind::kNothing) return {Handle(), kJournalStart};
  const TimeWindow window = timeWindowOf(search.queries);
  if (window.until && *window.until < 0) return {Handle(), kJournalStart};
  constexpr std::uint64_t kMicroseconds = 1'000'000;
  constexpr std::int64_t kLatestSecond = (UINT64_MAX - kMicroseconds) / kMicroseconds;
  const std::uint64_t earliest =
      window.since && *window.since > 0
          ? static_cast<std::uint64_t>(std::min(*window.since, kLatestSecond)) * kMicroseconds
          : 0;
  const std::uint64_t latest =
      window.until && *window.until < kLatestSecond
          ? static_cast<std::uint64_t>(*window.until) * kMicroseconds + (kMicroseconds - 1)
          : UINT64_MAX;
  // A search that goes on from where the last one stopped, with the same filter and window,
  // finds the files where they stand.
  if (search.start == VEK_START_NEWEST || search.start != livePosition_ || filter != liveFilter_ ||
      earliest != earliest_ || latest != latest_) {
    livePosition_ = 0;
    liveFilter_ = filter;
    earliest_ = earliest;
    latest_ = latest;
    if (!restore(*place, filter)) return {Handle(), kJournalStart};
  }
  livePosition_ = 0;
  windowPassed_ = false;

  const SearchDeadline deadline(search.durationSeconds);
  // The library's walk cannot be taken up again once the store is released, so the
  // response holds its messages from the search on.
  auto held = std::make_unique<HeldMessages>();
  HeldMessages& response = *held;
  Handle holder(new Response(std::move(held)));
  std::uint64_t found = 0;
  bool outOfTime = false;
  bool failed = false;
  for (std::uint64_t examined = 1;; ++examined) {
    journal::FileWalk* file = next();
    if (file == nullptr) {
      failed = !allDone() && !windowPassed_;
      break;
    }
    if (const int r = readEntry(file->journal()); r < 0) {
      noteFailure(*file, "read an entry of", r);
      failed = true;
      break;
    }
    const std::vector<format::FieldView>& message = reader_.messageFields(fields_, file->newest());
    // Terms compare with whole values, as the journal's matches do, so a value holding a
    // NUL byte never equals a term.
    if (matchesQueries(search.queries, message, kJournalKernelTerm)) {
      // The client hands out NUL-terminated strings: a value is cut at its first NUL byte.
      handed_.clear();
      for (const format::FieldView& field : message) {
        handed_.push_back({field.key, field.value.substr(0, field.value.find('\0'))});
      }
      response.add(handed_);
      ++found;
    }
    boundResidentPages();
    if (const int r = file->stepOlder(); r < 0) {
      noteFailure(*file, "read", r);
      failed = true;
      break;
    }
    if (found == search.count) break;
    if (deadline.passed(examined)) {
      outOfTime = true;
      break;
    }
  }
  // A walk that could not read on ends here, as at the oldest entry, so what it gave stays
  // the newest entries without a hole; the store's problems say why.
  std::uint64_t resume = kJournalStart;
  if (!failed && !allDone() && !windowPassed_) {
    resume = positions_.positionOf(currentPlace());
    livePosition_ = resume;
  }
  if (found == 0 && !outOfTime) holder.reset();
  return {std::move(holder), resume};
}

Handle JournalStore::boots() {
  std::map<std::string, journal::BootSpan> spans;
  for (const auto& file : files_) {
    // Where a file cannot be read its boots are left out, and the store's problems say so.
    if (const int r = journal::addBootsOfFile(file->path(), spans); r < 0) {
      noteFailure(*file, "list the boots of", r);
    }
  }
  std::vector<std::pair<std::string, journal::BootSpan>> boots(spans.begin(), spans.end());
  std::stable_sort(boots.begin(), boots.end(),
                   [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
  auto held = std::make_unique<HeldMessages>();
  for (const auto& [id, span] : boots) {
    const std::string first = std::to_string(span.first / 1'000'000);
    const std::string last = std::to_string(span.last / 1'000'000);
    held->add({{"Boot", id}, {"FirstTime", first}, {"LastTime", last}});
  }
  return Handle(new Response(std::move(held)));
}

// The soft limit on open files up to the hard one: a journal whose files overlap in time
// needs a descriptor for each file it holds open at once, as the system's own journal reader
// knows. Where the soft limit is the hard one already, this changes nothing.
void raiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

qz::Result<Handle> storeOf(std::vector<journal::FileSummary> files) {
  raiseOpenFileLimit();
  try {
    return Handle(new JournalStore(std::move(files)));
  } catch (const std::bad_alloc&) {
    return qz::Error{"out of memory"};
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

qz::Result<Handle> openSystemJournal() {
  return openJournalFiles(
      journal::machineJournalFiles(journal::kSystemJournalDirectories, journal::kMachineIdFile));
}

qz::Result<Handle> openJournalDirectory(const std::string& directory) {
  struct stat status {};
  const int found = stat(directory.c_str(), &status);
  if (found != 0 || !S_ISDIR(status.st_mode)) {
    return qz::Error{
        libraryError("cannot open the journal in " + directory, found != 0 ? -errno : -ENOTDIR)};
  }
  return openJournalFiles(journal::journalFilesIn(journal::directoryAndMachineFolders(directory)));
}

qz::Result<Handle> openJournalFiles(std::vector<journal::FileSummary> files) {
  return storeOf(std::move(files));
}

qz::Status sendToJournal(const std::vector<Message>& messages, const std::string& socket) {
  std::vector<std::vector<std::string>> entries;
  entries.reserve(messages.size());
  for (const Message& message : messages) {
    qz::Result<std::vector<std::string>> fields = journal::fieldsToWrite(message);
    if (!fields) return qz::Error{fields.error()};
    entries.push_back(std::move(*fields));
  }
  if (!daemonListens(socket)) {
    return qz::Error{"the journal daemon is not running (nothing listens at " + socket + ")"};
  }
  std::vector<iovec> parts;
  for (std::size_t sent = 0; sent < entries.size(); ++sent) {
    parts.clear();
    for (std::string& field : entries[sent]) parts.push_back({field.data(), field.size()});
    const int r = sd_journal_sendv(parts.data(), static_cast<int>(parts.size()));
    if (r < 0) {
      return qz::Error{libraryError(
          "cannot send to the journal after " + std::to_string(sent) + " messages", r)};
    }
  }
  return {};
}

}  // namespace vek
