// The Linux catalogue's journal entries over a real journal of two boots: this boot's errors,
// the end of the previous boot, the boots, the kernel's own lines, a failed unit's messages
// and the core dump handler's records, each found by the journal's own matches.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/text/utf8.h"
#include "platform/vek/default_store.h"
#include "reporter/qz_logs_reporter.h"
#include "tests/support/icu_defaults.h"
#include "tests/support/journal_files.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using qz::Dictionary;
using qz::PropertyValue;

// Writes a journal of eight entries over two boots, runs one update of the Linux catalogue on it,
// and checks which entries each journal-based item takes in and which it leaves out. SetUp builds
// the machine under the test root: the journal, the boot id that marks one boot as the running
// one, and a systemctl that reports one failed unit. It has to finish before update(), which walks
// that tree and returns the filled report. The expected texts depend on the order, times and boots
// of the entries in SetUp.
constexpr const char* kPreviousBoot = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr const char* kThisBoot = "4f1c2d3e4a5b6c7d8e9f0a1b2c3d4e5f";
// In microseconds since 1970. Entry i is stamped i seconds later, so the two entries of the
// previous boot fall on 00:40:00 and 00:40:01 and the six of this boot on 00:40:02 to 00:40:07,
// the times the boot list is checked against.
constexpr std::uint64_t kStart = 1797900000'000000;

std::string utf8(const Text& text) { return platform::encodeUtf8Strict(text).value_or("?"); }

// A missing key and a value that is not text both give "(none)", so a comparison fails with a
// readable result instead of dereferencing null.
std::string textOf(const Dictionary& item, std::u16string_view key) {
  const PropertyValue* value = item.find(Text(key));
  return value != nullptr && value->text() != nullptr ? utf8(*value->text()) : "(none)";
}

class LinuxCatalogueJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path fails the test rather than skipping it, and a fatal failure in SetUp keeps the
    // test body from running.
    ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
    using Fields = std::vector<std::pair<std::string, std::string>>;
    struct Line {
      const char* boot;
      Fields fields;
    };
    // Two entries name backup.service in different fields: the service's own line in
    // _SYSTEMD_UNIT, the manager's line in UNIT while its _SYSTEMD_UNIT is init.scope. The failed
    // unit's log is expected to hold both.
    const std::vector<Line> lines = {
        {kPreviousBoot,
         {{"MESSAGE", "previous boot starts"},
          {"PRIORITY", "6"},
          {"SYSLOG_IDENTIFIER", "systemd"}}},
        {kPreviousBoot,
         {{"MESSAGE", "last words: watchdog did not stop"},
          {"PRIORITY", "2"},
          {"SYSLOG_IDENTIFIER", "kernel"},
          {"_TRANSPORT", "kernel"}}},
        {kThisBoot,
         {{"MESSAGE", "Linux version 6.1.0-13-amd64"},
          {"PRIORITY", "5"},
          {"SYSLOG_IDENTIFIER", "kernel"},
          {"_TRANSPORT", "kernel"}}},
        {kThisBoot,
         {{"MESSAGE", "disk sda: reallocated sectors"},
          {"PRIORITY", "3"},
          {"SYSLOG_IDENTIFIER", "smartd"},
          {"_PID", "700"}}},
        {kThisBoot,
         {{"MESSAGE", "session opened"}, {"PRIORITY", "6"}, {"SYSLOG_IDENTIFIER", "sshd"}}},
        {kThisBoot,
         {{"MESSAGE", "backup failed: no space left"},
          {"PRIORITY", "3"},
          {"SYSLOG_IDENTIFIER", "backup"},
          {"_SYSTEMD_UNIT", "backup.service"}}},
        {kThisBoot,
         {{"MESSAGE", "Failed to start backup.service - Nightly backup."},
          {"PRIORITY", "3"},
          {"SYSLOG_IDENTIFIER", "systemd"},
          {"_SYSTEMD_UNIT", "init.scope"},
          {"UNIT", "backup.service"}}},
        {kThisBoot,
         {{"MESSAGE",
           "Process 4242 (app) of user 1000 dumped core.\n\n"
           "Stack trace of thread 4242:\n#0  0x00005566 main (app)"},
          {"PRIORITY", "2"},
          {"SYSLOG_IDENTIFIER", "systemd-coredump"},
          {"MESSAGE_ID", "fc2e22bc6ee647b6b90729ab34a250b1"}}},
    };
    std::vector<qztest::JournalEntry> entries;
    std::vector<qztest::JournalClock> clocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      entries.push_back({kStart + i * 1000000, lines[i].fields});
      // This clock does not start again at the change of boot: it runs from 1000000 to 8000000
      // over all eight entries, so the boot id alone separates the boots.
      clocks.push_back({1000000 + i * 1000000, lines[i].boot});
    }
    journal_ = test_.root().makeDirectory("journal");
    ASSERT_EQ(qztest::writeJournal(journal_ + "/system.journal", entries, clocks), "");
    defaultJournal_.emplace(journal_);

    // The same id as kThisBoot, here with dashes and a final newline.
    test_.root().writeFile("/proc/sys/kernel/random/boot_id",
                           "4f1c2d3e-4a5b-6c7d-8e9f-0a1b2c3d4e5f\n");
    test_.root().makeDirectory("/run/systemd/system");
    // The script ignores its arguments. The unit in its one table row, backup.service, is the one
    // whose messages the failed unit's item has to collect.
    test_.root().writeScript("/usr/bin/systemctl",
                             "#!/bin/sh\nprintf '  UNIT            LOAD   ACTIVE SUB    "
                             "DESCRIPTION\\n  backup.service  loaded failed failed Nightly "
                             "backup\\n\\n1 loaded units listed.\\n'\n");
  }

  Dictionary update() {
    QZLogsReporter reporter(test_.system());
    Dictionary settings;
    settings.set(u"catalogue", u"linux");
    reporter.configure(PropertyValue(std::move(settings)));
    PropertyValue host{Dictionary{}};
    host.dictionary()->set(u"_items", qz::List{});
    reporter.updateDictionary(host);
    return *host.dictionary();
  }

  qztest::TestSystem test_;
  // Fixes the time zone, so that the boot list's times can be compared as literal text on a
  // machine set to another one.
  qztest::ScopedIcuDefaults icu_{"en_US", "UTC"};
  std::string journal_;
  // Optional because the journal's folder is known only in SetUp. Declared last, it is destroyed
  // first, while the test root still exists.
  std::optional<vek::ScopedDefaultJournal> defaultJournal_;
};

TEST_F(LinuxCatalogueJournalTest, EachJournalEntryHoldsExactlyItsSelection) {
  const Dictionary report = update();
  std::vector<std::string> names;
  std::map<std::string, std::string> contents;
  for (const PropertyValue& item : *report.find(u"_items")->list()) {
    const std::string name = textOf(*item.dictionary(), u"_name");
    names.push_back(name);
    // A second item of the same name would overwrite the first here; the comparison of names below
    // rules that out, since it expects each name once.
    contents[name] = textOf(*item.dictionary(), u"contents");
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"vek_messages_description", "boot_errors_description",
                                      "previous_boot_end_description", "boot_list_description",
                                      "kernel_log_description", "failed_units_description",
                                      "failed_unit_log_description", "coredump_description"}));

  struct Expectation {
    const char* item;
    std::vector<const char*> holds;
    std::vector<const char*> lacks;
  };
  // The strings lacking from the boot errors each fail on one condition: "session opened"
  // (priority 6) and "Linux version" (5) are of this boot but not severe enough, while "last
  // words" has priority 2 but belongs to the previous boot.
  const Expectation expectations[] = {
      {"boot_errors_description",
       {"smartd[700]: disk sda: reallocated sectors", "backup failed", "Failed to start",
        "dumped core"},
       {"session opened", "Linux version", "last words"}},
      {"previous_boot_end_description",
       {"previous boot starts", "last words: watchdog did not stop"},
       {"disk sda", "session opened"}},
      // The kernel's lines of every boot the journal holds, by their transport alone.
      {"kernel_log_description",
       {"kernel[]: Linux version 6.1.0-13-amd64", "kernel[]: last words"},
       {"smartd", "sshd"}},
      {"failed_unit_log_description",
       {"backup failed: no space left", "Failed to start backup.service"},
       {"disk sda", "session opened"}},
      {"coredump_description", {"dumped core", "#0  0x00005566 main (app)"}, {"disk sda"}},
  };
  for (const Expectation& e : expectations) {
    SCOPED_TRACE(e.item);
    // For a name the report did not give, operator[] adds an empty text, so the held strings are
    // reported as not found.
    const std::string& text = contents[e.item];
    for (const char* held : e.holds)
      EXPECT_NE(text.find(held), std::string::npos) << held << " in\n" << text;
    for (const char* lacked : e.lacks)
      EXPECT_EQ(text.find(lacked), std::string::npos) << lacked << " in\n" << text;
  }
  EXPECT_EQ(contents["boot_list_description"],
            "4f1c2d3e4a5b6c7d8e9f0a1b2c3d4e5f  2026-12-22 00:40:02 UTC  2026-12-22 00:40:07 UTC"
            "  (this boot)\n"
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa  2026-12-22 00:40:00 UTC  2026-12-22 00:40:01 UTC");

  // Points into report, which has to stay alive and unchanged while the pointer is used.
  const Dictionary* unit = nullptr;
  for (const PropertyValue& item : *report.find(u"_items")->list()) {
    if (textOf(*item.dictionary(), u"_name") == "failed_unit_log_description")
      unit = item.dictionary();
  }
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(textOf(*unit, u"source"), textOf(*unit, u"path") + " (unit backup.service)");
  // The streamed front() is evaluated only when the check fails, that is, when there is a line to
  // show.
  EXPECT_TRUE(test_.log().lines.empty()) << test_.log().lines.front();
}

}  // namespace
}  // namespace logs
