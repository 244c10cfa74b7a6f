// The Linux catalogue walked over fixture trees shaped like real machines: a Debian server,
// a Fedora workstation, a container without journal; what each source gives, in the order
// of the table, and the log lines for what could not be read.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/text/utf8.h"
#include "platform/vek/default_store.h"
#include "platform/vek/store_writer.h"
#include "reporter/qz_logs_reporter.h"
#include "tests/support/bounded_call.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using qz::Dictionary;
using qz::PropertyValue;

// Builds small machine trees under a test root, runs the reporter's Linux catalogue over them and
// compares the resulting items, facts and log lines. A test first writes files and scripts, then
// calls the fixture's update(), which configures a new reporter, keeps a copy of its facts in
// facts_ and returns the report; the static helpers pick items out of that report by pointer. Log
// lines gather in the test system across updates. The fixture sets an empty default store, so a
// test that needs stored messages puts its own in place first.
std::string utf8(const Text& text) { return platform::encodeUtf8Strict(text).value_or("?"); }

// Returns a reference into the item, or to a static "(none)" when the key is missing or its value
// is not text. The item has to outlive the result.
const Text& textOf(const Dictionary& item, std::u16string_view key) {
  static const Text kNone = u"(none)";
  const PropertyValue* value = item.find(Text(key));
  return value != nullptr && value->text() != nullptr ? *value->text() : kNone;
}

class LinuxCatalogueTest : public ::testing::Test {
 protected:
  void write(const std::string& path, std::string_view bytes) {
    test_.root().writeFile(path, bytes);
  }
  void script(const std::string& path, const std::string& body) {
    test_.root().writeScript(path, "#!/bin/sh\n" + body + "\n");
  }
  void setModified(const std::string& path, std::int64_t seconds) {
    // Sets both access and modification time, in whole seconds, so that tests can fix the age
    // order of files written within the same moment.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, test_.root().pathOf(path).c_str(), times, 0), 0);
  }

  // The Linux catalogue's update, with `settings` beside the catalogue.
  Dictionary update(Dictionary settings = {}) {
    // Set after the caller's settings, so a "catalogue" among them is overridden. The settings are
    // a copy, which lets a caller use the same dictionary for several updates.
    settings.set(u"catalogue", u"linux");
    QZLogsReporter reporter(test_.system());
    reporter.configure(PropertyValue(std::move(settings)));
    PropertyValue host{Dictionary{}};
    host.dictionary()->set(u"_items", qz::List{});
    reporter.updateDictionary(host);
    // Copied because the reporter ends with this function. Each update replaces the facts, so
    // pointers taken into facts_ before it must not be used after it.
    facts_ = *reporter.reportFacts();
    return *host.dictionary();
  }

  // The pointers lead into the report passed in, so callers keep it in a variable; a temporary
  // report would leave them dangling.
  static std::vector<const Dictionary*> itemsOf(const Dictionary& report) {
    std::vector<const Dictionary*> items;
    for (const PropertyValue& item : *report.find(u"_items")->list()) {
      items.push_back(item.dictionary());
    }
    return items;
  }
  static std::vector<std::string> namesOf(const Dictionary& report) {
    std::vector<std::string> names;
    for (const Dictionary* item : itemsOf(report)) names.push_back(utf8(textOf(*item, u"_name")));
    return names;
  }
  static const Dictionary* itemNamed(const Dictionary& report, std::u16string_view name,
                                     std::size_t which = 0) {
    for (const Dictionary* item : itemsOf(report)) {
      // The count goes down only on an item whose name matches, because && skips the decrement
      // otherwise. With which = 1, the first match compares 1 with 0 and lowers it, and the second
      // match is returned.
      if (textOf(*item, u"_name") == name && which-- == 0) return item;
    }
    return nullptr;
  }
  std::vector<std::string>& logLines() { return test_.log().lines; }

  qztest::TestSystem test_;
  // No store unless a test makes one: the tree alone decides.
  vek::ScopedDefaultStore noStore_{""};
  PropertyValue facts_{Dictionary{}};
};

// Records in the form of /dev/kmsg: level, sequence number, microseconds since the start and
// flags, then the text after the semicolon. The line that begins with a space is a property of the
// record before it and must not show up in the contents. The "\\x1b" is a backslash and three
// characters, not an escape byte, and has to come through unchanged.
constexpr const char* kKernelRecords =
    "6,1,0,-;Linux version 6.1.0-13-amd64 (debian-kernel@lists.debian.org)\n"
    " SUBSYSTEM=cpu\n"
    "4,2,1500000,-;ACPI: \\x1b[31m not a colour\n"
    "3,3,12345678,-;EXT4-fs (sda1): mounted filesystem\n";

TEST_F(LinuxCatalogueTest, ADebianServerGivesItsLogsInTableOrderAndNoneOfTheStandardOnes) {
  write("/var/log/syslog", "Dec 24 10:00:01 web1 CRON[811]: (root) CMD (run-parts)\n");
  write("/var/log/kern.log", "Dec 24 10:00:00 web1 kernel: [    0.000000] Linux version\n");
  write("/var/log/auth.log", "Dec 24 10:02:11 web1 sshd[902]: Accepted publickey for deploy\n");
  write("/var/log/dpkg.log", "2026-12-20 06:25:01 status installed libc6:amd64 2.36-9\n");
  write("/var/log/apt/history.log", "Start-Date: 2026-12-20  06:24:58\nCommandline: apt upgrade\n");
  write("/var/log/unattended-upgrades/unattended-upgrades.log", "2026-12-20 INFO No packages\n");
  write("/var/log/nginx/error.log", "2026/12/24 10:05:00 [error] 1201#1201: open() failed\n");
  write("/var/log/postgresql/postgresql-15-main.log.1", "older\n");
  write("/var/log/postgresql/postgresql-15-main.log", "LOG:  database system is ready\n");
  setModified("/var/log/postgresql/postgresql-15-main.log.1", 1797000000);
  write("/var/log/wifi.log", "a standard-catalogue file, not the Linux one's\n");
  write("/dev/kmsg", kKernelRecords);
  write("/proc/stat", "cpu  1 2 3\nbtime 1797900000\nprocesses 4\n");

  const Dictionary report = update();
  // The order is not that of the writes above. The wifi.log written above gives no item here, and
  // the first item is present although there is no store to read.
  EXPECT_EQ(namesOf(report),
            (std::vector<std::string>{
                "vek_messages_description", "kernel_log_description", "syslog_description",
                "kern_log_description", "auth_log_description", "dpkg_log_description",
                "apt_history_log_description", "unattended_upgrades_log_description",
                "nginx_error_log_description", "postgresql_log_description"}));

  const Dictionary* kernel = itemNamed(report, u"kernel_log_description");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(textOf(*kernel, u"source"), u"/dev/kmsg");
  // Microseconds become seconds with six decimals, padded on the left: 1500000 turns into "
  // 1.500000". No newline follows the last record.
  EXPECT_EQ(textOf(*kernel, u"contents"),
            u"[    0.000000] Linux version 6.1.0-13-amd64 (debian-kernel@lists.debian.org)\n"
            u"[    1.500000] ACPI: \\x1b[31m not a colour\n"
            u"[   12.345678] EXT4-fs (sda1): mounted filesystem");
  ASSERT_NE(kernel->find(u"lastModified"), nullptr);
  // The start time from btime plus the last record's time, without its fraction: 1797900000 +
  // 12.345678 gives 1797900012.
  EXPECT_EQ(kernel->find(u"lastModified")->date()->secondsSince1970, 1797900012);

  const Dictionary* postgres = itemNamed(report, u"postgresql_log_description");
  ASSERT_NE(postgres, nullptr);
  // The two files in the PostgreSQL folder give one item, and it is the log without the ".1"
  // suffix.
  EXPECT_EQ(textOf(*postgres, u"path"), u"/var/log/postgresql/postgresql-15-main.log");

  EXPECT_EQ(textOf(*facts_.dictionary(), u"catalogue"), u"linux");
  // The fixture's empty store path makes the open fail. That is the only line: sources of the
  // table that are simply absent from this tree are not reported.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"vek_open_path(NULL, 0) failed"}));
}

TEST_F(LinuxCatalogueTest, AFedoraMachineGivesItsOwnFilesAndFailedUnits) {
  write("/var/log/messages", "Dec 24 10:00:01 ws1 systemd[1]: Started session.\n");
  write("/var/log/secure", "Dec 24 10:02:11 ws1 sudo[902]: alice : TTY=pts/0 ; COMMAND=/bin/ls\n");
  write("/var/log/dnf.log", "2026-12-20T06:25:01+0000 DDEBUG Command: dnf upgrade\n");
  write("/var/log/audit/audit.log", "type=SERVICE_START msg=audit(1797900000.000:120): pid=1\n");
  write("/var/log/httpd/error_log", "[Thu Dec 24 10:05:00 2026] [core:error] [pid 1201] AH00037\n");
  write("/var/log/mariadb/mariadb.log", "2026-12-24 10:00:00 0 [Note] Starting MariaDB\n");
  // This folder is what makes the walk ask systemctl; the container test below leaves it out and
  // gets no failed units, though the script exists there.
  test_.root().makeDirectory("/run/systemd/system");
  script("/usr/bin/systemctl",
         "printf '  UNIT            LOAD   ACTIVE SUB    DESCRIPTION\\n'\n"
         "printf '  backup.service  loaded failed failed Nightly backup\\n'\n"
         "printf '\\nLOAD   = Reflects whether the unit definition was properly loaded.\\n'\n"
         "printf '1 loaded units listed.\\n'");
  script("/usr/bin/dmesg", "printf '[    0.000000] Linux version 6.5.6-300.fc39.x86_64\\n'");

  const Dictionary report = update();
  EXPECT_EQ(
      namesOf(report),
      (std::vector<std::string>{
          "vek_messages_description", "kernel_log_description", "failed_units_description",
          "messages_log_description", "secure_log_description", "dnf_log_description",
          "audit_log_description", "httpd_error_log_description", "mariadb_log_description"}));
  const Dictionary* units = itemNamed(report, u"failed_units_description");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(textOf(*units, u"source"), u"/usr/bin/systemctl --failed --no-pager --plain");
  // Without /dev/kmsg the kernel's lines come from dmesg.
  const Dictionary* kernel = itemNamed(report, u"kernel_log_description");
  ASSERT_NE(kernel, nullptr);
  // The source is expected to end in a space, after the path, where the other command's arguments
  // stand.
  EXPECT_EQ(textOf(*kernel, u"source"), u"/usr/bin/dmesg ");
  // Command output keeps its final newline, unlike the text put together from /dev/kmsg records.
  EXPECT_EQ(textOf(*kernel, u"contents"), u"[    0.000000] Linux version 6.5.6-300.fc39.x86_64\n");
}

// Without a journal the ring is narrowed as the store items are, and gives their facts;
// without a store its one boot is the running one. dmesg's output is not narrowed, and gives
// no facts that would say it was.
TEST_F(LinuxCatalogueTest, TheKernelRingIsNarrowedAndTellsItsFactsButDmesgClaimsNothing) {
  write("/dev/kmsg", kKernelRecords);
  write("/proc/stat", "cpu  1 2 3\nbtime 1797900000\n");
  write("/proc/sys/kernel/random/boot_id", "4f1c2a3b-0000-4000-8000-00000000abcd\n");
  script("/usr/bin/dmesg", "printf '[    0.000000] Linux version from dmesg\\n'");
  // Takes the settings by value, so that "only" is not added to the caller's dictionary and the
  // same warnings can be used again after /dev/kmsg is gone. An item with empty contents gives "",
  // a missing one "(no item)"; the checks below rely on that difference.
  const auto kernelOf = [&](Dictionary settings) {
    settings.set(u"only", qz::List{PropertyValue(Text(u"kernel_log_description"))});
    const Dictionary report = update(std::move(settings));
    EXPECT_EQ(facts_.dictionary()->find(u"bootProblem"), nullptr);
    const Dictionary* kernel = itemNamed(report, u"kernel_log_description");
    return kernel != nullptr ? utf8(textOf(*kernel, u"contents")) : "(no item)";
  };
  // Null when the facts have no entry for the kernel's item. The result points into facts_ and is
  // valid only until the next kernelOf call, which runs an update.
  const auto kernelFacts = [&]() -> const Dictionary* {
    const PropertyValue* items = facts_.dictionary()->find(u"items");
    const PropertyValue* kernel =
        items != nullptr ? items->dictionary()->find(u"kernel_log_description") : nullptr;
    return kernel != nullptr ? kernel->dictionary() : nullptr;
  };
  const auto number = [](const Dictionary& facts, std::u16string_view key) {
    const PropertyValue* value = facts.find(Text(key));
    return value != nullptr ? value->number()->decimalText() : "(none)";
  };

  Dictionary warnings;
  // A priority of 4 keeps levels 4 and lower numbers, so the records of level 4 and 3 stay and the
  // one of level 6 goes. The start of the range, one second after btime, would leave out that
  // first record as well, since it is stamped 0.
  warnings.set(u"priority", qz::Number(std::int32_t{4}));
  warnings.set(u"since", qz::Date{1797900001});
  EXPECT_EQ(kernelOf(warnings),
            "[    1.500000] ACPI: \\x1b[31m not a colour\n"
            "[   12.345678] EXT4-fs (sda1): mounted filesystem");
  const Dictionary* facts = kernelFacts();
  ASSERT_NE(facts, nullptr);
  EXPECT_EQ(number(*facts, u"messagesKept"), "2");
  EXPECT_EQ(number(*facts, u"messagesMore"), "0");
  EXPECT_EQ(number(*facts, u"messagesMoreCounted"), "1");
  // The fraction is dropped here too: the record at 1.5 seconds is reported as 1797900001, the one
  // at 12.345678 as 1797900012.
  EXPECT_EQ(*facts->find(u"oldestMessage"), PropertyValue(qz::Date{1797900001}));
  EXPECT_EQ(*facts->find(u"newestMessage"), PropertyValue(qz::Date{1797900012}));
  // A flat list of pairs, each a level and the number of messages in a row that have it, in the
  // order of the records: one of level 4, then one of level 3.
  EXPECT_EQ(*facts->find(u"levelRuns"),
            PropertyValue(qz::List{PropertyValue(qz::Number(std::int32_t{4})),
                                   PropertyValue(qz::Number(std::uint64_t{1})),
                                   PropertyValue(qz::Number(std::int32_t{3})),
                                   PropertyValue(qz::Number(std::uint64_t{1}))}));

  Dictionary running;
  running.set(u"boot", Text(u"0"));
  const std::string all = kernelOf(running);
  // Three records joined by newlines, with none at the end, hold two newlines.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2) << "every record of the running boot";
  // A boot that is not the running one, given by offset or by id, still yields the item and its
  // facts, only with nothing kept.
  for (const char16_t* other : {u"-1", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
    Dictionary settings;
    settings.set(u"boot", Text(other));
    EXPECT_EQ(kernelOf(settings), "") << utf8(other);
    ASSERT_NE(kernelFacts(), nullptr);
    EXPECT_EQ(number(*kernelFacts(), u"messagesKept"), "0");
  }

  // With the ring's file gone, the same settings fall through to dmesg. Its line is stamped 0 and
  // lies before "since", yet it comes back whole, which shows that no narrowing took place.
  ASSERT_EQ(unlink(test_.root().pathOf("/dev/kmsg").c_str()), 0);
  EXPECT_EQ(kernelOf(warnings), "[    0.000000] Linux version from dmesg\n");
  EXPECT_EQ(kernelFacts(), nullptr);
}

TEST_F(LinuxCatalogueTest, AContainerWithoutJournalOrKernelRingStillGetsItsFiles) {
  write("/var/log/dpkg.log", "2026-12-20 06:25:01 status installed tzdata:all 2024a\n");
  write("/var/log/apt/term.log", "Log started: 2026-12-20  06:24:58\n");
  // No /run/systemd/system: systemctl is never asked, even where it exists.
  script("/usr/bin/systemctl", "printf '  backup.service  loaded failed failed Backup\\n'");

  const Dictionary report = update();
  EXPECT_EQ(namesOf(report),
            (std::vector<std::string>{"vek_messages_description", "dpkg_log_description",
                                      "apt_term_log_description"}));
  // Without a store the messages item stays in the report with empty contents rather than being
  // left out.
  EXPECT_EQ(textOf(*itemNamed(report, u"vek_messages_description"), u"contents"), u"");
}

TEST_F(LinuxCatalogueTest, CrashReportsShowTheirFieldsNewestFirstAndNeverTheCoreDump) {
  // Large enough that a dump taken into the contents could not be missed. In the report it stands
  // on a continuation line, which starts with a space.
  const std::string coreDump(200000, 'A');
  std::size_t newestSize = 0;
  for (int i = 0; i < 22; ++i) {
    const std::string name = "/var/crash/_usr_bin_app" + std::to_string(i) + ".1000.crash";
    const std::string report = "ProblemType: Crash\nExecutablePath: /usr/bin/app" +
                               std::to_string(i) + "\nSignal: 11\nCoreDump: base64\n " + coreDump +
                               "\nStacktrace:\n #0 main\n";
    write(name, report);
    // The times rise with i, so app21 is the newest. With 22 reports and room for 20, app21 down
    // to app2 remain and app1 and app0 fall out.
    setModified(name, 1797000000 + i);
    // Overwritten in every round, so after the loop it holds the size of app21's report, the
    // newest.
    newestSize = report.size();
  }
  write("/var/crash/notes.txt", "not a report\n");

  const Dictionary report = update();
  std::vector<Text> paths;
  for (const Dictionary* item : itemsOf(report)) {
    if (textOf(*item, u"_name") == u"crash_report_description")
      paths.push_back(textOf(*item, u"path"));
  }
  ASSERT_EQ(paths.size(), 20U) << "at most 20 crash reports";
  EXPECT_EQ(paths.front(), u"/var/crash/_usr_bin_app21.1000.crash");
  EXPECT_EQ(paths.back(), u"/var/crash/_usr_bin_app2.1000.crash");
  const Dictionary* newest = itemNamed(report, u"crash_report_description");
  // Everything from the CoreDump field on is replaced by the note, including the Stacktrace field
  // that follows the dump.
  EXPECT_EQ(textOf(*newest, u"contents"),
            u"ProblemType: Crash\nExecutablePath: /usr/bin/app21\nSignal: 11\n"
            u"... [CoreDump and the fields after it left out]");
  // The size is that of the whole file, dump included, not of the shortened contents.
  EXPECT_EQ(*newest->find(u"byteSize")->number(), qz::Number(std::uint64_t{newestSize}));
}

TEST_F(LinuxCatalogueTest, OnANativeStoreThisBootsErrorsAreThoseSinceTheMachineStarted) {
  const std::string store = test_.root().makeDirectory("store");
  const auto message = [](const char* text, const char* level, const char* time) {
    return vek::Message{
        {"Sender", "app"}, {"PID", "9"}, {"Message", text}, {"Level", level}, {"Time", time}};
  };
  // With the machine started at 1797900000, each unwanted message fails on one condition only: the
  // first has level 2 but is ten seconds too early, the second is late enough but has level 5.
  // Levels 3 and 1 after the start are the errors to be found.
  const qz::Status appended = vek::appendMessages(
      store, {message("before the boot", "2", "1797899990"), message("notice", "5", "1797900010"),
              message("error after the boot", "3", "1797900020"),
              message("alert after the boot", "1", "1797900030")});
  ASSERT_TRUE(appended) << appended.error();
  // Takes the place of the fixture's empty store until the test ends. It is created after the
  // messages are appended and before the update.
  vek::ScopedDefaultStore native(store);
  write("/proc/stat", "cpu  1 2 3\nbtime 1797900000\n");

  const Dictionary report = update();
  const Dictionary* errors = itemNamed(report, u"boot_errors_description");
  ASSERT_NE(errors, nullptr);
  const std::string contents = utf8(textOf(*errors, u"contents"));
  EXPECT_NE(contents.find("app[9]: error after the boot"), std::string::npos) << contents;
  EXPECT_NE(contents.find("app[9]: alert after the boot"), std::string::npos) << contents;
  EXPECT_EQ(contents.find("before the boot"), std::string::npos) << contents;
  EXPECT_EQ(contents.find("notice"), std::string::npos) << contents;
  // The native store keeps no boots: no previous boot, no list of boots.
  EXPECT_EQ(itemNamed(report, u"previous_boot_end_description"), nullptr);
  EXPECT_EQ(itemNamed(report, u"boot_list_description"), nullptr);
  // With a store that opens, even the line about the failed open is gone.
  EXPECT_TRUE(logLines().empty());
}

TEST_F(LinuxCatalogueTest, SiteSourcesFollowTheCatalogueAndAHangingCommandIsCutAtItsLimit) {
  write("/var/log/dpkg.log", "2026-12-20 06:25:01 status installed tzdata:all 2024a\n");
  // The limit of 10 reaches back to "ine\nthird\n" in the log below. The cut line is dropped and
  // "..." put in its place, which gives "...\nthird\n".
  write("/etc/qzlogs/sources.d/10-app.conf",
        "[[file]]\nname = \"app_log\"\npath = \"/srv/app/app.log\"\nlimit = 10\n");
  // The header lacks its second bracket. The file costs one log line, and the sources of the other
  // drop-ins still appear.
  write("/etc/qzlogs/sources.d/20-broken.conf", "[[file]\nname = \"x\"\n");
  write("/srv/app/app.log", "first line\nsecond line\nthird\n");
  const std::string extra = test_.root().makeDirectory("/srv/more.d");
  write("/srv/more.d/10-status.conf",
        "[[command]]\nname = \"hangs\"\ncommand = \"/usr/local/bin/hangs\"\n"
        "arguments = [\"--wait\"]\ntime_limit = 1\n");
  // The background sleep inherits the script's output and would hold it open for 120 seconds even
  // if only the shell were stopped, so the limit has to work for what the command started as well.
  // The text printed before the wait must be kept.
  script("/usr/local/bin/hangs", "sleep 120 &\nprintf 'partial %s\\n' \"$1\"\nsleep 120");

  Dictionary settings;
  settings.set(u"sourcesDirectory", u"/srv/more.d");
  // Bounds the whole update, so that a time limit that does not work fails the test after 20
  // seconds instead of blocking it. The command's own limit is 1 second.
  qztest::BoundedCall<Dictionary> call([&] { return update(settings); });
  const std::optional<Dictionary> report = call.resultWithin(std::chrono::seconds(20));
  ASSERT_TRUE(report.has_value()) << "the time limit did not end the command";

  // Site sources come after the catalogue's own, those from /etc/qzlogs/sources.d before those
  // from the folder named in the settings.
  EXPECT_EQ(namesOf(*report),
            (std::vector<std::string>{"vek_messages_description", "dpkg_log_description",
                                      "app_log_description", "hangs_description"}));
  EXPECT_EQ(textOf(*itemNamed(*report, u"app_log_description"), u"contents"), u"...\nthird\n");
  const Dictionary* hangs = itemNamed(*report, u"hangs_description");
  EXPECT_EQ(textOf(*hangs, u"source"), u"/usr/local/bin/hangs --wait");
  EXPECT_EQ(textOf(*hangs, u"contents"),
            u"partial --wait\n... [cut: still running after 1 s, stopped]");
  ASSERT_EQ(logLines().size(), 2U);
  // The drop-ins are read before the walk, so their problems come first.
  EXPECT_EQ(logLines()[0],
            "/etc/qzlogs/sources.d/20-broken.conf:1: Error while parsing table header: expected "
            "']', saw '\\n'");
  EXPECT_EQ(logLines()[1], "vek_open_path(NULL, 0) failed");
}

TEST_F(LinuxCatalogueTest, TheStandardCatalogueChosenByNameIsTheDefaultOneAndSaysSo) {
  write("/var/log/wifi.log", "a line\n");
  write("/var/log/syslog", "not a standard source\n");
  // A valid drop-in for a file that exists, in the folder the settings name. Since both reporters
  // must give the same names, it may add no item under the standard catalogue.
  write("/etc/qzlogs/sources.d/10-app.conf",
        "[[file]]\nname = \"app_log\"\npath = \"/var/log/wifi.log\"\n");
  QZLogsReporter chosen(test_.system());
  Dictionary settings;
  settings.set(u"catalogue", u"standard");
  settings.set(u"sourcesDirectory", u"/etc/qzlogs/sources.d");
  chosen.configure(PropertyValue(std::move(settings)));
  QZLogsReporter unconfigured(test_.system());

  std::vector<std::vector<std::string>> names;
  for (QZLogsReporter* reporter : {&chosen, &unconfigured}) {
    PropertyValue host{Dictionary{}};
    host.dictionary()->set(u"_items", qz::List{});
    reporter->updateDictionary(host);
    names.push_back(namesOf(*host.dictionary()));
  }
  EXPECT_EQ(names[0], names[1]);
  EXPECT_EQ(std::count(names[0].begin(), names[0].end(), "wifi_log_description"), 1);
  EXPECT_EQ(textOf(*chosen.reportFacts()->dictionary(), u"catalogue"), u"standard");
  EXPECT_EQ(unconfigured.reportFacts()->dictionary()->find(u"catalogue"), nullptr)
      << "a host that chose nothing is told nothing";
}

// The log lines of an update run as another user: as the user "nobody" when the test runs as
// the superuser (in a child process that gives up its rights), else as the test's own user.
std::vector<std::string> linesOfAnUnprivilegedUpdate(const std::function<void()>& update,
                                                     const std::vector<std::string>& lines) {
  // The update runs in this process, and lines, being a reference to the live log, includes what
  // it has just added.
  if (geteuid() != 0) {
    update();
    return lines;
  }
  int fds[2];
  if (pipe(fds) != 0) return {"no pipe"};
  // The child works on a copy of the memory: whatever the update changes there, variables captured
  // by the caller included, is lost to the parent. Only the lines sent through the pipe come back.
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    constexpr uid_t kNobody = 65534;
    // The order matters: once the user id is given up, the process may no longer change its groups
    // or group id. Any failure ends the child before the update, so it never runs with rights left
    // over.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    update();
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    const ssize_t written = ::write(fds[1], out.data(), out.size());
    // _exit skips destructors and exit handlers, so the child neither cleans up the test root that
    // the parent still uses nor goes on with the test run. A short write counts as a failure.
    _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 3);
  }
  // The parent's copy of the write end has to be closed, or the read loop below would never see
  // the end of the data.
  close(fds[1]);
  std::string out;
  char buffer[4096];
  // Read to the end before waiting for the child: if the order were reversed, a child blocked on a
  // full pipe and the waiting parent would hold each other up.
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // The child's failure comes back as a line of its own, so the caller's comparison fails and
  // shows it.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"the child failed"};
  std::vector<std::string> result;
  for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    result.push_back(out.substr(at, end - at));
  }
  return result;
}

TEST_F(LinuxCatalogueTest, AUserWhoMayNotReadASourceIsToldWhyOneLineEachAndStillGetsTheRest) {
  const bool root = geteuid() == 0;
  // Owned by the superuser where the test is one; else by the test's own user, who then may
  // not read a file of mode 0.
  const group* adm = getgrnam("adm");
  // Where the system has no group "adm", the files get group id 4 and the messages are expected to
  // show the number.
  const gid_t group = adm != nullptr ? adm->gr_gid : 4;
  const std::string groupName = adm != nullptr ? "adm" : "4";
  write("/var/log/auth.log", "Dec 24 10:02:11 web1 sshd[902]: Accepted publickey\n");
  write("/var/log/dpkg.log", "2026-12-20 06:25:01 status installed tzdata:all 2024a\n");
  write("/var/log/syslog", "Dec 24 10:00:01 web1 CRON[811]: (root) CMD (run-parts)\n");
  write("/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
  // The folder carries the id written to /etc/machine-id just above.
  write("/var/log/journal/0123456789abcdef0123456789abcdef/system.journal", "LPKSHHRH");
  write("/dev/kmsg", "6,1,0,-;Linux version\n");
  // As the superuser, sets the mode asked for and gives the file to root and the chosen group.
  // Otherwise the mode is always 0, since the test's user owns the file and could read it by any
  // mode that grants the owner access.
  const auto restrict = [&](const std::string& path, mode_t mode) {
    const std::string host = test_.root().pathOf(path);
    ASSERT_EQ(chmod(host.c_str(), root ? mode : 0), 0);
    if (root) {
      ASSERT_EQ(chown(host.c_str(), 0, group), 0);
    }
  };
  restrict("/var/log/auth.log", 0640);
  restrict("/var/log/syslog", 0640);
  restrict("/var/log/journal/0123456789abcdef0123456789abcdef/system.journal", 0640);
  restrict("/dev/kmsg", 0600);
  // As journald's files are on Debian: their group, and one more group by their access list.
  std::string journalReaders =
      root ? "readable by root and the group " + groupName : "readable by nobody but the superuser";
  if (root) {
    const std::string journal =
        test_.root().pathOf("/var/log/journal/0123456789abcdef0123456789abcdef/system.journal");
    // The expected message shows this group by its number.
    const std::uint32_t listed = 4000123;
    std::string list = {2, 0, 0, 0};
    // Appends one access list entry of eight bytes: tag and permissions in 16 bits each, then the
    // id in 32, all with the low byte first. The id 4000123 is 0x003D097B and goes in as 7B 09 3D
    // 00.
    const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
      for (const std::uint16_t half : {tag, permissions}) {
        list += static_cast<char>(half & 0xFF);
        list += static_cast<char>(half >> 8);
      }
      for (int shift = 0; shift < 32; shift += 8) list += static_cast<char>(id >> shift & 0xFF);
    };
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x04, 4, 0xFFFFFFFF);
    entry(0x08, 4, listed);
    entry(0x10, 4, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    // Where the file system does not take the list, the expected text stays the one that names a
    // single group.
    if (setxattr(journal.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0) {
      journalReaders = "readable by root and the groups " + groupName + " and 4000123";
    }
  }
  // Every folder on the way may be entered by everyone.
  for (std::string folder = test_.root().path(); folder.size() > 1;
       folder = folder.substr(0, folder.rfind('/'))) {
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0) {
      // The walk goes up from the test root to the top, but the folders above are shorter than the
      // root's path and fail the prefix test, so only the test root itself is changed.
      if (folder.starts_with(test_.root().path())) chmod(folder.c_str(), info.st_mode | 0755);
    }
  }
  // Without the right to enter these folders, the other user would be stopped on the way and not
  // at the files whose modes the messages describe.
  for (const char* folder : {"", "/var", "/var/log", "/var/log/journal",
                             "/var/log/journal/0123456789abcdef0123456789abcdef", "/dev", "/etc"}) {
    chmod(test_.root().pathOf(folder).c_str(), 0755);
  }

  std::vector<std::string> names;
  const std::vector<std::string> lines = linesOfAnUnprivilegedUpdate(
      [&] {
        const Dictionary report = update();
        names = namesOf(report);
        // Sends the item names through the log because names, when the update runs in a child
        // process, is filled only there.
        for (const std::string& name : names) test_.log().writeLine("item " + name);
      },
      logLines());
  const std::string readers =
      root ? "readable by root and the group " + groupName : "readable by nobody but the superuser";
  // The kernel's file has mode 0600, so its group is not among the readers. For an ordinary user
  // its mode is 0 like the others', and the wording is the same.
  const std::string kmsgReaders = root ? "readable by root only" : readers;
  // Each unreadable source gives one line: the journal first, then the failed open of the store,
  // then the rest in the order of the table, syslog before auth.log. The items follow because they
  // are logged after the update, and dpkg.log, left readable, is among them.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "cannot read the system journal "
                       "(/var/log/journal/0123456789abcdef0123456789abcdef/system.journal): "
                       "permission denied (" +
                           journalReaders + ")",
                       "vek_open_path(NULL, 0) failed",
                       "cannot read the kernel's messages (/dev/kmsg): permission denied (" +
                           kmsgReaders + ")",
                       "cannot read /var/log/syslog: permission denied (" + readers + ")",
                       "cannot read /var/log/auth.log: permission denied (" + readers + ")",
                       "item vek_messages_description", "item dpkg_log_description"}));
}

}  // namespace
}  // namespace logs
