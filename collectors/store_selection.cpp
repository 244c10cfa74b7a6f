// Store selections: the query list is made from plain equality terms, which the journal
// turns into its own matches, so a selection is found through the journal's indexes rather
// than by reading every entry.
#include "collectors/store_selection.h"

#include <cctype>

#include "base/text/file_name_text.h"
#include "platform/qzsupport/volume_size_string.h"
#include "platform/vek/store_identity.h"

namespace logs {

vek::Handle queryListOf(const std::vector<Conjunction>& conjunctions) {
  vek::Handle list(vek_new(VEK_KIND_QUERY_LIST));
  if (!list) return list;
  for (const Conjunction& terms : conjunctions) {
    vek::Handle query(vek_new(VEK_KIND_QUERY));
    if (!query) return vek::Handle();
    for (const auto& [key, value] : terms) {
      if (vek_set_query(query.get(), key.c_str(), value.c_str(), VEK_OP_EQUAL) != 0) {
        return vek::Handle();
      }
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
  std::optional<vek::StoreIdentity> identity;
  {
    vek::Handle store(vek_open_path(nullptr, 0));
    identity = vek::storeIdentity(store.get());
  }
  if (!identity || (!selection.storeKind.empty() && identity->kind != selection.storeKind)) {
    return std::nullopt;
  }
  std::optional<qz::Date> lastModified;
  Text contents = stringWithResultsOfVEKQuery(system, selection.queryList, selection.maxSize,
                                              &lastModified, storeOpened);
  const Text place =
      identity->folders.empty() ? Text() : platform::decodeFileName(identity->folders.front());
  const qz::Number length(static_cast<std::uint64_t>(contents.size()));
  LogItemValues values;
  values.name = Text(selection.name);
  values.source = place;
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

std::optional<std::string> currentBootId(const platform::FileSystem& files) {
  const std::optional<std::string> text =
      files.readRecordLog("/proc/sys/kernel/random/boot_id", 64);
  if (!text) return std::nullopt;
  std::string id;
  for (const char c : *text) {
    if (c == '-' || c == '\n') continue;
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    id.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (id.size() != 32) return std::nullopt;
  return id;
}

}  // namespace logs
