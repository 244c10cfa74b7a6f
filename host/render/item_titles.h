// Titles that people read for the name keys of log items ("mail_log_description" reads
// "Mail Log"). The titles live in the host: the plug-in hands over name keys only.
#pragma once

#include <string>
#include <string_view>

namespace qz {

// The title of a known name key; any other key is shown as it stands.
std::u16string itemTitle(std::u16string_view nameKey);

}  // namespace qz
