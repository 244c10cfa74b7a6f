// Store selections: the query list is made from plain equality terms, which the journal
// turns into its own matches, so a selection is found through the journal's indexes rather
// than by reading every entry.
#include "collectors/store_selection.h"

#include <cctype>
#include <cstdlib>

#include "base/text/file_name_text.h"
#include "collectors/newest_files.h"
#include "platform/qzsupport/volume_size_string.h"
#include "platform/vek/store_identity.h"

namespace logs {

vek::Handle queryListOf(const std::vector<Conjunction>& conjunctions,
                        const StoreNarrowing* narrowing) {
  vek::Handle list(vek_new(VEK_KIND_QUERY_LIST));
  if (!list) return list;
  for (const Conjunction& terms : conjunctions) {
    vek::Handle query(vek_new(VEK_KIND_QUERY));
    if (!query) return vek::Handle();
    for (const Term& term : terms) {
      // One term that cannot be set gives up the whole list, because a query lacking a term would
      // match more messages than were asked for.
      if (vek_set_query(query.get(), term.key.c_str(), term.value.c_str(), term.operation) != 0) {
        return vek::Handle();
      }
    }
    // The queries of a list are alternatives, so the narrowing has to be repeated in each; a query
    // left without it would let in messages from outside the window, boot or level.
    if (narrowing != nullptr && addNarrowingTerms(query.get(), *narrowing) != 0) {
      return vek::Handle();
    }
    vek_append(list.get(), query.get());
  }
  return list;
}

std::optional<std::string> defaultStoreKind() {
  vek::Handle store(vek_open_path(nullptr, 0));
  const std::optional<vek::StoreIdentity> identity = vek::storeIdentity(store.get());
  if (!identity) return std::nullopt;
  return std::string(identity->kind);
}

std::optional<LogItem> storeSelectionItem(const platform::System& system,
                                          const StoreSelection& selection,
                                          const StoreOpenedSink& storeOpened) {
  // The identity is kept outside the block because it is used after the search, while the handle
  // that supplied it is released before the search starts.
  std::optional<vek::StoreIdentity> identity;
  {
    vek::Handle store(vek_open_path(nullptr, 0));
    identity = vek::storeIdentity(store.get());
  }
  // Checked before the search, so a store of another kind costs no query and `storeOpened` is not
  // handed on. An empty `storeKind` accepts any store.
  if (!identity || (!selection.storeKind.empty() && identity->kind != selection.storeKind)) {
    return std::nullopt;
  }
  std::optional<qz::Date> lastModified;
  Text contents = stringWithResultsOfVEKQuery(system, selection.queryList, selection.maxSize,
                                              &lastModified, storeOpened, selection.options);
  const Text place =
      identity->folders.empty() ? Text() : platform::decodeFileName(identity->folders.front());
  // Taken before the contents are moved into the item below; it counts the code units of the text.
  const qz::Number length(static_cast<std::uint64_t>(contents.size()));
  LogItemValues values;
  values.name = Text(selection.name);
  values.source = place;
  // With the place "/var/log/journal" and the label "unit cron.service" the source reads
  // "/var/log/journal (unit cron.service)". Without a place the leading space is left out too. The
  // path stays the bare place.
  if (!selection.label.empty()) {
    if (!values.source->empty()) *values.source += u' ';
    *values.source += u'(';
    *values.source += selection.label;
    *values.source += u')';
  }
  values.path = place;
  values.size = qz::volumeSizeString(length);
  values.byteSize = length;
  values.contents = std::move(contents);
  values.lastModified = lastModified;
  return buildLogItem(LogItemKind::kSystemLog, std::move(values));
}

std::optional<std::vector<vek::Boot>> defaultStoreBoots() {
  vek::Handle store(vek_open_path(nullptr, 0));
  if (!store) return std::nullopt;
  qz::Result<std::vector<vek::Boot>> boots = vek::bootsOf(store.get());
  // An empty list is turned into nothing, so a caller that gets a value has at least one boot in
  // it.
  if (!boots || boots->empty()) return std::nullopt;
  return std::move(*boots);
}

std::optional<vek::Boot> previousBoot(const std::vector<vek::Boot>& boots,
                                      const std::optional<std::string>& current) {
  if (boots.empty()) return std::nullopt;
  // With the running boot unknown, the newest boot listed is taken to be it, so the answer is the
  // second newest. For boots A, B, C that is B, and a single boot gives nothing.
  if (!current) return boots.size() > 1 ? std::optional(boots[boots.size() - 2]) : std::nullopt;
  for (std::size_t i = 0; i < boots.size(); ++i) {
    // For boots A, B, C a current C gives B, while a current A gives nothing, as no older boot is
    // listed.
    if (boots[i].id == *current) return i > 0 ? std::optional(boots[i - 1]) : std::nullopt;
  }
  // The running boot is not in the list, so the newest one listed is the boot that came before it.
  return boots.back();
}

Text bootListText(const std::vector<vek::Boot>& boots, const std::optional<std::string>& current,
                  std::size_t count) {
  Text text;
  std::size_t listed = 0;
  // Walks the oldest-first list from its end, so a count of 2 over A, B, C lists C, then B.
  for (auto boot = boots.rbegin(); boot != boots.rend() && listed < count; ++boot, ++listed) {
    if (!text.empty()) text += u'\n';
    text += platform::decodeFileName(boot->id);
    text += u"  ";
    text += utcDateText(boot->firstTime);
    text += u"  ";
    text += utcDateText(boot->lastTime);
    if (current && boot->id == *current) text += u"  (this boot)";
  }
  return text;
}

std::optional<std::int64_t> bootTime(const platform::FileSystem& files) {
  const std::optional<std::string> stat = files.readRecordLog("/proc/stat", 1024 * 1024);
  if (!stat) return std::nullopt;
  // The newline in the pattern ties the match to the start of a line. The 7 added below steps over
  // the newline, "btime" and the space to the first digit, and strtoll stops at the end of the
  // number.
  const std::size_t at = stat->find("\nbtime ");
  if (at == std::string::npos) return std::nullopt;
  return std::strtoll(stat->c_str() + at + 7, nullptr, 10);
}

std::optional<std::string> currentBootId(const platform::FileSystem& files) {
  // The kernel writes a UUID of 36 characters and a newline, 37 bytes in all, which fits the limit
  // of 64.
  const std::optional<std::string> text =
      files.readRecordLog("/proc/sys/kernel/random/boot_id", 64);
  if (!text) return std::nullopt;
  std::string id;
  for (const char c : *text) {
    // Dropping the newline and the four hyphens leaves the 32 digits; any other character that is
    // not a hex digit rejects the whole text.
    if (c == '-' || c == '\n') continue;
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    id.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  // A text cut short or too long is refused here, so a returned ID can be compared directly with
  // the boot IDs of the journal.
  if (id.size() != 32) return std::nullopt;
  return id;
}

}  // namespace logs
