// The title table: one row per name key of the reporter's source catalogue.
#include "host/render/item_titles.h"

#include <array>
#include <utility>

namespace qz {
namespace {

constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 22> kTitles = {{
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
}};

}  // namespace

std::u16string itemTitle(std::u16string_view nameKey) {
  for (const auto& [key, title] : kTitles) {
    if (key == nameKey) return std::u16string(title);
  }
  return std::u16string(nameKey);
}

}  // namespace qz
