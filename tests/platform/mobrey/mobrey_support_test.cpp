// The diagnostic library stand-in: its directory, its query, and the test seams that put
// others in their place for a while.
#include "platform/mobrey/mobrey_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/mobrey/mobrey_testing.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek_handle.h"
#include "tests/support/temp_dir.h"

namespace {

using mobrey::testing::ScopedDiagnosticMessagesDirectory;
using mobrey::testing::ScopedDiagnosticMessagesQuery;

// Directory and query are process-wide seams: a scoped guard replaces one, the test reads it
// through the library's own names, and leaving the scope restores what was there before. The query
// is also run against a real store in a temporary directory, to show what it matches.
std::string directBytes() {
  const char* bytes = kMBDiagnosticMessagesDirectory.directRomanCodePageBytes();
  // A std::string must not be built from a null pointer, so a missing direct form becomes a marker
  // that the tests can compare.
  return bytes != nullptr ? std::string(bytes) : std::string("(none)");
}

TEST(MobreySupportTest, TheDirectoryIsTheSystemsAndHasADirect8BitForm) {
  EXPECT_EQ(kMBDiagnosticMessagesDirectory.text(), u"/var/log/DiagnosticMessages");
  EXPECT_EQ(directBytes(), "/var/log/DiagnosticMessages");
}

TEST(MobreySupportTest, DirectoryGuardsNestAndPutTheOldValueBack) {
  {
    ScopedDiagnosticMessagesDirectory outer(u"/tmp/outer");
    EXPECT_EQ(directBytes(), "/tmp/outer");
    {
      ScopedDiagnosticMessagesDirectory inner(u"/tmp/Diagnostic\u00E9");
      EXPECT_EQ(kMBDiagnosticMessagesDirectory.text(), u"/tmp/Diagnostic\u00E9");
      // With U+00E9 in it the directory has no direct form, though text() still gives it whole;
      // callers must handle null.
      EXPECT_EQ(directBytes(), "(none)");
    }
    // The inner guard restores the outer guard's value, not the system's, so guards have to end in
    // the reverse order of their making, as nested scopes ensure.
    EXPECT_EQ(directBytes(), "/tmp/outer");
  }
  EXPECT_EQ(directBytes(), "/var/log/DiagnosticMessages");
}

TEST(MobreySupportTest, TheQueryMatchesEveryMessageOfTheStore) {
  qztest::TempDir directory;
  const qz::Status appended =
      vek::appendMessages(directory.path(), {{{"Sender", "kernel"}, {"Message", "one"}},
                                             {{"Sender", "daemon"}, {"Message", "two"}},
                                             {{"Message", "three"}}});
  ASSERT_TRUE(appended) << appended.error();
  const vek::Handle query(_MBCreateDiagnosticMessagesQuery());
  ASSERT_TRUE(query);
  const vek::Handle store(vek_open_path(directory.path().c_str(), 0));
  ASSERT_TRUE(store);
  std::uint64_t resume = 0;
  const vek::Handle response(
      vek_match(store.get(), query.get(), &resume, VEK_START_NEWEST, 250, 0, -1));
  ASSERT_TRUE(response);
  std::vector<std::string> texts;
  while (vek_object* message = vek_next(response.get())) {
    const char* text = vek_get(message, "Message");
    texts.emplace_back(text != nullptr ? text : "(none)");
  }
  // Matching starts from the newest message, so the texts come back in the reverse of the order
  // they were appended.
  EXPECT_EQ(texts, (std::vector<std::string>{"three", "two", "one"}));
}

TEST(MobreySupportTest, AQueryGuardCanMakeTheQueryFailAndPutsTheLibrarysBack) {
  {
    ScopedDiagnosticMessagesQuery failing([]() -> vek_object* { return nullptr; });
    EXPECT_EQ(_MBCreateDiagnosticMessagesQuery(), nullptr);
  }
  {
    // An empty maker must give null as well, rather than being called.
    ScopedDiagnosticMessagesQuery empty{mobrey::testing::QueryMaker()};
    EXPECT_EQ(_MBCreateDiagnosticMessagesQuery(), nullptr);
  }
  const vek::Handle query(_MBCreateDiagnosticMessagesQuery());
  EXPECT_TRUE(query);
}

}  // namespace
