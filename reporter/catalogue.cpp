// The source catalogue as a table, in the order in which it is walked.
#include "reporter/catalogue.h"

namespace logs {

// Holds one fixed table of log sources and hands the same table to each caller by reference. The
// walk in updateDictionary goes through it front to back, and the type of each row picks the
// collect overload that reads it, so the order here is the order of the items in the report.
// catalogueNames goes through the same rows for their name keys and lists a repeated key once.
const std::vector<CatalogueEntry>& sourceCatalogue() {
  using Selection = SystemLogSource::Selection;
  // Built at the first call and constant from then on. The rows hold views of string literals,
  // which live as long as the program, so no text is copied.
  static const std::vector<CatalogueEntry> kCatalogue = {
      SystemLogSource{Selection::kAllMessages, 131072},
      DiagnosticMessagesSource{},
      LogFileSource{u"/var/log/samba/log.nmbd", u"samba_nmbd_log_description", 5120},
      LogFileSource{u"/var/log/samba/log.smbd", u"samba_smbd_log_description", 5120},
      LogFileSource{u"/var/log/fax/tty.modem.log", u"faxmodem_log_description", 5120},
      LogFileSource{u"/var/log/mail.log", u"mail_log_description", 5120},
      LogFileSource{u"/var/log/cups/access_log", u"cups_access_log_description", 5120},
      LogFileSource{u"/var/log/cups/error_log", u"cups_error_log_description", 102400},
      LogFileSource{u"/var/log/ppp.log", u"ppp_log_description", 5120},
      LogFileSource{u"/var/log/install.log", u"install_log_description", 102400},
      LogFileSource{u"/Library/Logs/Software Update.log", u"software_update_log_description", 5120},
      LogFileSource{u"~/Library/Logs/DiscRecording.log", u"disc_recording_log_description", 5120},
      LogFileSource{u"/var/log/fsck_hfs.log", u"fsck_hfs_log_description", 20480},
      // The lower-case "logs" is the path as it stands, beside the "Logs" of the entry above.
      LogFileSource{u"~/Library/logs/fsck_hfs.log", u"per_user_fsck_hfs_log_description", 20480},
      LogFileSource{u"/var/log/windowserver.log", u"window_server_log_description", 10240},
      LogFileSource{u"/var/log/appfirewall.log", u"application_firewall_log_description", 10240},
      SystemLogSource{Selection::kKernelMessages, 32768},
      LogFileSource{u"/var/log/wifi.log", u"wifi_log_description", 32768},
      PanicReportsSource{u"/Library/Logs/DiagnosticReports/", u"panic", u"panic_log_description",
                         65536},
      CommandSource{u"/usr/sbin/nvram", {u"-xp"}, u"nvram_output_description", 65536},
      RetriedCommandSource{
          CommandSource{u"/usr/sbin/ioreg", {u"-lxw0"}, u"ioreg_output_description", 0},
          {u"-lxw550"},
          524288},
      CommandSource{u"/usr/bin/pmset", {u"-g", u"log"}, u"power_management_log_description", 65536},
  };
  // The reference stays good between updates, so callers loop over it without a copy.
  return kCatalogue;
}

}  // namespace logs
