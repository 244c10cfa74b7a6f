// Boots of a journal file: the file's list of _BOOT_ID values, then for each the first and
// the last entry that the journal's match on it finds, as the journal's own boot listing does.
#include "platform/vek/journal_boots.h"

#include <systemd/sd-journal.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/vek/journal_store_files.h"

namespace vek::journal {
namespace {

constexpr std::string_view kBootField = "_BOOT_ID=";

struct JournalCloser {
  void operator()(sd_journal* journal) const { sd_journal_close(journal); }
};

bool isBootId(std::string_view id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Reads the realtime timestamp of the entry a step landed on: 1 for an entry, 0 past either
// end, or a negative errno.
int stepTime(sd_journal* journal, int step, std::uint64_t& usec) {
  if (step <= 0) return step;
  const int r = sd_journal_get_realtime_usec(journal, &usec);
  return r < 0 ? r : 1;
}

}  // namespace

int addBootsOfFile(const std::string& path, std::map<std::string, BootSpan>& boots) {
  sd_journal* opened = nullptr;
  const char* paths[] = {path.c_str(), nullptr};
  if (const int r = sd_journal_open_files(&opened, paths, 0); r < 0) return r;
  countJournalFileOpen();
  const std::unique_ptr<sd_journal, JournalCloser> journal(opened);
  std::vector<std::string> ids;
  if (const int r = sd_journal_query_unique(journal.get(), "_BOOT_ID"); r < 0) return r;
  const void* data = nullptr;
  std::size_t length = 0;
  SD_JOURNAL_FOREACH_UNIQUE(journal.get(), data, length) {
    const std::string_view field(static_cast<const char*>(data), length);
    if (!field.starts_with(kBootField)) continue;
    const std::string_view id = field.substr(kBootField.size());
    // A value no journal daemon writes (a sender's own _BOOT_ID is refused) is left out.
    if (isBootId(id)) ids.emplace_back(id);
  }
  for (const std::string& id : ids) {
    const std::string match = std::string(kBootField) + id;
    sd_journal_flush_matches(journal.get());
    if (const int r = sd_journal_add_match(journal.get(), match.data(), match.size()); r < 0) {
      return r;
    }
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    if (const int r = sd_journal_seek_head(journal.get()); r < 0) return r;
    const int head = stepTime(journal.get(), sd_journal_next(journal.get()), first);
    if (head < 0) return head;
    if (const int r = sd_journal_seek_tail(journal.get()); r < 0) return r;
    const int tail = stepTime(journal.get(), sd_journal_previous(journal.get()), last);
    if (tail < 0) return tail;
    if (head == 0 || tail == 0) continue;  // a value without entries of its own
    BootSpan& span = boots[id];
    span.first = std::min(span.first, first);
    span.last = std::max(span.last, last);
  }
  return 0;
}

}  // namespace vek::journal
