// A narrowing as query terms of the store's client interface.
#include "collectors/store_narrowing.h"

namespace logs {

int addNarrowingTerms(vek_object* query, const StoreNarrowing& narrowing) {
  int status = 0;
  // A failure sticks: `status` only goes from 0 to -1, so a later term that succeeds cannot hide
  // an earlier one that did not. The remaining terms are still tried.
  const auto bound = [&](const char* key, std::int64_t value, std::uint32_t operation) {
    if (vek_set_query(query, key, std::to_string(value).c_str(), operation) != 0) status = -1;
  };
  if (narrowing.since) bound("Time", *narrowing.since, VEK_OP_AT_LEAST);
  if (narrowing.until) bound("Time", *narrowing.until, VEK_OP_AT_MOST);
  if (narrowing.priority) bound("Level", *narrowing.priority, VEK_OP_AT_MOST);
  if (narrowing.bootId &&
      vek_set_query(query, "_BOOT_ID", narrowing.bootId->c_str(), VEK_OP_EQUAL) != 0) {
    status = -1;
  }
  return status;
}

vek::Handle narrowingQueryList(const StoreNarrowing& narrowing, bool& made) {
  made = true;
  if (narrowing.empty()) return vek::Handle();
  vek::Handle list(vek_new(VEK_KIND_QUERY_LIST));
  vek::Handle query(vek_new(VEK_KIND_QUERY));
  // The order of the tests matters: terms are added only once both handles are known to hold an
  // object.
  made = list && query && addNarrowingTerms(query.get(), narrowing) == 0;
  if (!made) return vek::Handle();
  vek_append(list.get(), query.get());
  return list;
}

void addLevelRun(std::vector<std::pair<int, std::uint64_t>>& runs, int level, std::uint64_t lines) {
  // Only the last run is looked at, so the order of lines survives: levels 3, 3, 6, 3 added one by
  // one give (3,2), (6,1), (3,1), not one total per level.
  if (!runs.empty() && runs.back().first == level) {
    runs.back().second += lines;
  } else {
    runs.emplace_back(level, lines);
  }
}

}  // namespace logs
