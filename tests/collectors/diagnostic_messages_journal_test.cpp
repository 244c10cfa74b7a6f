// The diagnostic collector's fallback when the default store is a journal: without a direct
// 8-bit path it searches the journal, whose entries render with the store's keys (the
// journal's Host, Level and TimeNanoSec among the skipped ones).
#include <gtest/gtest.h>

#include <string>

#include "collectors/diagnostic_messages.h"
#include "platform/mobrey/mobrey_support.h"
#include "platform/mobrey/mobrey_testing.h"
#include "platform/qzsupport/volume_size_string.h"
#include "platform/vek/default_store.h"
#include "platform/vek/vek_testing.h"
#include "tests/support/journal_files.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

// Runs the collector end to end on a one-entry journal: the entry is written first, then the
// default store is pointed at it and the direct path is taken away, so that the fallback is the
// only way to the message.
TEST(DiagnosticMessagesJournalTest, WithoutADirect8BitPathTheJournalIsSearched) {
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  qztest::TestSystem system;
  const std::string journal = system.root().makeDirectory("journal");
  // An empty string from the writer means success. The time is in microseconds, a quarter second
  // past 1797954397.
  ASSERT_EQ(qztest::writeJournal(journal + "/system.journal", {{1797954397'250000,
                                                                {{"MESSAGE", "hello"},
                                                                 {"SYSLOG_IDENTIFIER", "cron"},
                                                                 {"_PID", "4294967303"},
                                                                 {"PRIORITY", "6"},
                                                                 {"_HOSTNAME", "box"},
                                                                 {"_UID", "0"}}}}),
            "");
  vek::ScopedDefaultJournal defaultStore(journal);
  mobrey::testing::ScopedDiagnosticMessagesDirectory notAscii(u"/nowhere/Diagnostic\u00E9");
  // If this path had direct bytes, the collector would open that directory and the journal would
  // go untested.
  ASSERT_EQ(kMBDiagnosticMessagesDirectory.directRomanCodePageBytes(), nullptr);

  // Counted after the setup, so a difference can only come from the collector's run.
  const std::int64_t live = vek::testing::liveObjectCount();
  const std::optional<LogItem> item = diagnosticMessagesItem(system.system());
  EXPECT_EQ(vek::testing::liveObjectCount(), live);
  ASSERT_TRUE(item.has_value());
  const Text boot(qztest::kJournalBootId, qztest::kJournalBootId + 32);
  // The process id 4294967303 is 2^32 + 7, and its low 32 bits give 7. Keys sort by code unit,
  // which puts the underscore of _BOOT_ID after the capitals.
  EXPECT_EQ(*item->find(u"contents"),
            qz::PropertyValue(u"Message: hello\nPID: 7\nSender: cron\n"
                              u"Time: 2026-12-22 15:46:37 +0000\n_BOOT_ID: " +
                              boot + u"\n\n"));
  // The quarter second is dropped here too.
  EXPECT_EQ(*item->find(u"lastModified"), qz::PropertyValue(qz::Date{1797954397}));
}

}  // namespace
}  // namespace logs
