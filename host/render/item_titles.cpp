// The title table: one row per name key of the reporter's catalogues, the standard one's
// first, then the Linux one's.
#include "host/render/item_titles.h"

#include <array>
#include <utility>

namespace qz {
namespace {

// Maps name keys to the titles people read, through a fixed table that itemTitle searches from the
// top. The table is built at compile time and never changes, so lookups share no mutable state.
// The array size is part of its type: adding a row means raising 51 as well, or the code does not
// compile. Removing one without lowering it would leave an empty pair at the end.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 51> kTitles = {{
    {u"vek_messages_description", u"System Log"},
    {u"diagnostic_messages_description", u"Diagnostic Messages"},
    {u"samba_nmbd_log_description", u"Samba Name Service Log"},
    {u"samba_smbd_log_description", u"Samba File Service Log"},
    {u"faxmodem_log_description", u"Fax Modem Log"},
    {u"mail_log_description", u"Mail Log"},
    {u"cups_access_log_description", u"Printing Access Log"},
    {u"cups_error_log_description", u"Printing Error Log"},
    {u"ppp_log_description", u"PPP Log"},
    {u"install_log_description", u"Install Log"},
    {u"software_update_log_description", u"Software Update Log"},
    {u"disc_recording_log_description", u"Disc Recording Log"},
    {u"fsck_hfs_log_description", u"File System Check Log"},
    {u"per_user_fsck_hfs_log_description", u"File System Check Log (User)"},
    {u"window_server_log_description", u"Window Server Log"},
    {u"application_firewall_log_description", u"Application Firewall Log"},
    {u"kernel_log_description", u"Kernel Log"},
    {u"wifi_log_description", u"Wi-Fi Log"},
    {u"panic_log_description", u"Panic Report"},
    {u"nvram_output_description", u"Firmware Variables"},
    {u"ioreg_output_description", u"Device Registry"},
    {u"power_management_log_description", u"Power Management Log"},
    {u"boot_errors_description", u"Errors of This Boot"},
    {u"previous_boot_end_description", u"End of the Previous Boot"},
    {u"boot_list_description", u"Recent Boots"},
    {u"failed_units_description", u"Failed Units"},
    {u"failed_unit_log_description", u"Failed Unit's Messages"},
    {u"syslog_description", u"Syslog"},
    {u"messages_log_description", u"Messages Log"},
    {u"kern_log_description", u"Kernel Log File"},
    {u"auth_log_description", u"Authentication Log"},
    {u"secure_log_description", u"Security Log"},
    {u"dpkg_log_description", u"Package Log (dpkg)"},
    {u"apt_history_log_description", u"Package History (APT)"},
    {u"apt_term_log_description", u"Package Terminal Log (APT)"},
    {u"dnf_log_description", u"Package Log (DNF)"},
    {u"boot_log_description", u"Boot Log"},
    {u"cloud_init_log_description", u"Cloud-Init Log"},
    {u"cloud_init_output_log_description", u"Cloud-Init Output"},
    {u"xorg_log_description", u"X Server Log"},
    {u"unattended_upgrades_log_description", u"Unattended Upgrades Log"},
    {u"audit_log_description", u"Audit Log"},
    {u"installer_syslog_description", u"Installer Log"},
    {u"nginx_error_log_description", u"Nginx Error Log"},
    {u"apache_error_log_description", u"Apache Error Log"},
    {u"httpd_error_log_description", u"HTTP Server Error Log"},
    {u"mysql_error_log_description", u"MySQL Error Log"},
    {u"mariadb_log_description", u"MariaDB Log"},
    {u"postgresql_log_description", u"PostgreSQL Log"},
    {u"crash_report_description", u"Crash Report"},
    {u"coredump_description", u"Core Dumps"},
}};

}  // namespace

// A plain linear search, which is enough for a table this small. The result is a string of its
// own, so it stays valid after the text behind `nameKey` is gone.
std::u16string itemTitle(std::u16string_view nameKey) {
  for (const auto& [key, title] : kTitles) {
    // The whole key must match, case included: "mail_log" does not find "Mail Log". A numbered key
    // such as "mail_log_description#2" does not match either, so a caller holding one has to cut
    // the number off first. Should a key stand in two rows, the upper one wins.
    if (key == nameKey) return std::u16string(title);
  }
  // An unknown key comes back as its own title, so an item without a row still shows under a name,
  // and an empty key gives an empty title.
  return std::u16string(nameKey);
}

}  // namespace qz
