// Stored bytes made safe to show on a terminal: no byte of a message can move the cursor,
// change colours, set a title or start a line that looks like another message.
#pragma once

#include <string>
#include <string_view>

namespace vektools {

// Appends `bytes` with every C0 control but tab, DEL and every byte that is not part of
// well-formed UTF-8 as \xHH, and the C1 controls (U+0080 to U+009F) as \u00HH. A line feed
// becomes `lineBreak` (a line feed and the indent of continuation lines, or "\\n" for
// one-line fields).
void appendVisible(std::string_view bytes, std::string_view lineBreak, std::string& out);

}  // namespace vektools
