// The Linux catalogue as a table, in the order in which it is walked: the store's messages
// first (all, this boot's errors, the end of the previous boot, the boots), the kernel's, the
// failed units, the log files of Debian, Ubuntu and Fedora machines and their servers, then
// crash reports and core dumps. A source that is missing gives no item. The limits of the log
// files are in docs/linux-catalogue.md.
#include "reporter/catalogue.h"

namespace logs {
namespace {

TailedFileSource file(std::u16string path, std::u16string name, std::uint32_t maxSize) {
  return TailedFileSource{std::move(path), std::move(name), maxSize};
}

}  // namespace

const std::vector<CatalogueEntry>& linuxCatalogue() {
  using Selection = StoreSelectionSource::Selection;
  using Reading = NewestFilesSource::Reading;
  static const std::vector<CatalogueEntry> kCatalogue = {
      SystemLogSource{SystemLogSource::Selection::kAllMessages, 131072},
      StoreSelectionSource{Selection::kBootErrors, u"boot_errors_description", 65536, u""},
      StoreSelectionSource{Selection::kPreviousBootEnd, u"previous_boot_end_description", 32768,
                           u""},
      BootListSource{u"boot_list_description", 10},
      KernelRingSource{
          65536,
          TimedCommandSource{
              u"/usr/bin/dmesg", {}, u"kernel_log_description", 65536, kLinuxCommandTimeLimit}},
      FailedUnitsSource{TimedCommandSource{u"/usr/bin/systemctl",
                                           {u"--failed", u"--no-pager", u"--plain"},
                                           u"failed_units_description",
                                           16384,
                                           kLinuxCommandTimeLimit},
                        u"failed_unit_log_description", 8192, 10},
      file(u"/var/log/syslog", u"syslog_description", 131072),
      file(u"/var/log/messages", u"messages_log_description", 131072),
      file(u"/var/log/kern.log", u"kern_log_description", 65536),
      file(u"/var/log/auth.log", u"auth_log_description", 32768),
      file(u"/var/log/secure", u"secure_log_description", 32768),
      file(u"/var/log/dpkg.log", u"dpkg_log_description", 32768),
      file(u"/var/log/apt/history.log", u"apt_history_log_description", 32768),
      file(u"/var/log/apt/term.log", u"apt_term_log_description", 32768),
      file(u"/var/log/dnf.log", u"dnf_log_description", 32768),
      file(u"/var/log/boot.log", u"boot_log_description", 32768),
      file(u"/var/log/cloud-init.log", u"cloud_init_log_description", 65536),
      file(u"/var/log/cloud-init-output.log", u"cloud_init_output_log_description", 32768),
      file(u"/var/log/Xorg.0.log", u"xorg_log_description", 32768),
      file(u"/var/log/unattended-upgrades/unattended-upgrades.log",
           u"unattended_upgrades_log_description", 16384),
      file(u"/var/log/audit/audit.log", u"audit_log_description", 32768),
      file(u"/var/log/installer/syslog", u"installer_syslog_description", 65536),
      file(u"/var/log/mail.log", u"mail_log_description", 16384),
      file(u"/var/log/nginx/error.log", u"nginx_error_log_description", 32768),
      file(u"/var/log/apache2/error.log", u"apache_error_log_description", 32768),
      file(u"/var/log/httpd/error_log", u"httpd_error_log_description", 32768),
      file(u"/var/log/mysql/error.log", u"mysql_error_log_description", 32768),
      file(u"/var/log/mariadb/mariadb.log", u"mariadb_log_description", 32768),
      NewestFilesSource{u"/var/log/postgresql", u"postgresql-*.log", 1,
                        u"postgresql_log_description", 32768, Reading::kTail},
      NewestFilesSource{u"/var/crash", u"*.crash", 20, u"crash_report_description", 65536,
                        Reading::kCrashReportFields},
      CoredumpSource{
          StoreSelectionSource{Selection::kCoredumpRecords, u"coredump_description", 65536, u""},
          u"/var/lib/systemd/coredump", 20},
  };
  return kCatalogue;
}

}  // namespace logs
