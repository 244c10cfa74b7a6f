// The diagnostic library stand-in: the store directory and the query that selects every
// message of that store. Both are held in replaceable places for the test seams.
#include "platform/mobrey/mobrey_support.h"

#include <utility>

#include "platform/mobrey/mobrey_testing.h"

namespace {

// An empty query list: nothing narrows it, so it matches every message of the store.
vek_object* makeEveryMessageQuery() { return vek_new(VEK_KIND_QUERY_LIST); }

platform::StoredText gDirectory(u"/var/log/DiagnosticMessages");

mobrey::testing::QueryMaker& queryMaker() {
  static mobrey::testing::QueryMaker maker = makeEveryMessageQuery;
  return maker;
}

}  // namespace

vek_object* _MBCreateDiagnosticMessagesQuery() {  // NOLINT(bugprone-reserved-identifier)
  const mobrey::testing::QueryMaker& maker = queryMaker();
  return maker ? maker() : nullptr;
}

const platform::StoredText& kMBDiagnosticMessagesDirectory = gDirectory;

namespace mobrey::testing {

ScopedDiagnosticMessagesDirectory::ScopedDiagnosticMessagesDirectory(platform::Text directory)
    : previous_(std::exchange(gDirectory, platform::StoredText(std::move(directory)))) {}

ScopedDiagnosticMessagesDirectory::~ScopedDiagnosticMessagesDirectory() {
  gDirectory = std::move(previous_);
}

ScopedDiagnosticMessagesQuery::ScopedDiagnosticMessagesQuery(QueryMaker maker)
    : previous_(std::exchange(queryMaker(), std::move(maker))) {}

ScopedDiagnosticMessagesQuery::~ScopedDiagnosticMessagesQuery() {
  queryMaker() = std::move(previous_);
}

}  // namespace mobrey::testing
