// The Linux catalogue walked over fixture trees shaped like real machines: a Debian server,
// a Fedora workstation, a container without journal; what each source gives, in the order
// of the table, and the log lines for what could not be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

std::string utf8(const Text& text) { return platform::encodeUtf8Strict(text).value_or("?"); }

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
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, test_.root().pathOf(path).c_str(), times, 0), 0);
  }

  // The Linux catalogue's update, with `settings` beside the catalogue.
  Dictionary update(Dictionary settings = {}) {
    settings.set(u"catalogue", u"linux");
    QZLogsReporter reporter(test_.system());
    reporter.configure(PropertyValue(std::move(settings)));
    PropertyValue host{Dictionary{}};
    host.dictionary()->set(u"_items", qz::List{});
    reporter.updateDictionary(host);
    facts_ = *reporter.reportFacts();
    return *host.dictionary();
  }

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

constexpr const char* kKernelRecords =
    "6,1,0,-;Linux version 6.1.0-13-amd64 (debian-kernel@lists.debian.org)\n"
    " SUBSYSTEM=cpu\n"
    "4,2,1500000,-;ACPI: \\x1b[31m not a colour\n"
    "3,3,12345678,-;EXT4-fs (sda1): mounted filesystem\n";

TEST_F(LinuxCatalogueTest, ADebianServerGivesItsLogsInTableOrderAndNoneOfTheSpecifiedOnes) {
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
  write("/var/log/wifi.log", "a specified-catalogue file, not the Linux one's\n");
  write("/dev/kmsg", kKernelRecords);
  write("/proc/stat", "cpu  1 2 3\nbtime 1797900000\nprocesses 4\n");

  const Dictionary report = update();
  EXPECT_EQ(namesOf(report),
            (std::vector<std::string>{
                "vek_messages_description", "kernel_log_description", "syslog_description",
                "kern_log_description", "auth_log_description", "dpkg_log_description",
                "apt_history_log_description", "unattended_upgrades_log_description",
                "nginx_error_log_description", "postgresql_log_description"}));

  const Dictionary* kernel = itemNamed(report, u"kernel_log_description");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(textOf(*kernel, u"source"), u"/dev/kmsg");
  EXPECT_EQ(textOf(*kernel, u"contents"),
            u"[    0.000000] Linux version 6.1.0-13-amd64 (debian-kernel@lists.debian.org)\n"
            u"[    1.500000] ACPI: \\x1b[31m not a colour\n"
            u"[   12.345678] EXT4-fs (sda1): mounted filesystem");
  ASSERT_NE(kernel->find(u"lastModified"), nullptr);
  EXPECT_EQ(kernel->find(u"lastModified")->date()->secondsSince1970, 1797900012);

  const Dictionary* postgres = itemNamed(report, u"postgresql_log_description");
  ASSERT_NE(postgres, nullptr);
  EXPECT_EQ(textOf(*postgres, u"path"), u"/var/log/postgresql/postgresql-15-main.log");

  EXPECT_EQ(textOf(*facts_.dictionary(), u"catalogue"), u"linux");
  EXPECT_EQ(logLines(), (std::vector<std::string>{"vek_open_path(NULL, 0) failed"}));
}

TEST_F(LinuxCatalogueTest, AFedoraMachineGivesItsOwnFilesAndFailedUnits) {
  write("/var/log/messages", "Dec 24 10:00:01 ws1 systemd[1]: Started session.\n");
  write("/var/log/secure", "Dec 24 10:02:11 ws1 sudo[902]: alice : TTY=pts/0 ; COMMAND=/bin/ls\n");
  write("/var/log/dnf.log", "2026-12-20T06:25:01+0000 DDEBUG Command: dnf upgrade\n");
  write("/var/log/audit/audit.log", "type=SERVICE_START msg=audit(1797900000.000:120): pid=1\n");
  write("/var/log/httpd/error_log", "[Thu Dec 24 10:05:00 2026] [core:error] [pid 1201] AH00037\n");
  write("/var/log/mariadb/mariadb.log", "2026-12-24 10:00:00 0 [Note] Starting MariaDB\n");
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
  EXPECT_EQ(textOf(*kernel, u"source"), u"/usr/bin/dmesg ");
  EXPECT_EQ(textOf(*kernel, u"contents"), u"[    0.000000] Linux version 6.5.6-300.fc39.x86_64\n");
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
  EXPECT_EQ(textOf(*itemNamed(report, u"vek_messages_description"), u"contents"), u"");
}

TEST_F(LinuxCatalogueTest, CrashReportsShowTheirFieldsNewestFirstAndNeverTheCoreDump) {
  const std::string coreDump(200000, 'A');
  std::size_t newestSize = 0;
  for (int i = 0; i < 22; ++i) {
    const std::string name = "/var/crash/_usr_bin_app" + std::to_string(i) + ".1000.crash";
    const std::string report = "ProblemType: Crash\nExecutablePath: /usr/bin/app" +
                               std::to_string(i) + "\nSignal: 11\nCoreDump: base64\n " + coreDump +
                               "\nStacktrace:\n #0 main\n";
    write(name, report);
    setModified(name, 1797000000 + i);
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
  EXPECT_EQ(textOf(*newest, u"contents"),
            u"ProblemType: Crash\nExecutablePath: /usr/bin/app21\nSignal: 11\n"
            u"... [CoreDump and the fields after it left out]");
  EXPECT_EQ(*newest->find(u"byteSize")->number(), qz::Number(std::uint64_t{newestSize}));
}

}  // namespace
}  // namespace logs
