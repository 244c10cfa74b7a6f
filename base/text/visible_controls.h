// Control characters made visible for text read on terminals (the report's text format, the
// store tools' output): a log, a file name or a command's output must never move the cursor,
// recolour, retitle the window or forge a line of its own. Every C0 control, DEL and every C1
// control (U+0080 to U+009F, the one-character CSI U+009B among them) is written as an escape
// instead:
//
//   ESC (U+001B)  ->  \x1b        DEL (U+007F)  ->  \x7f        CSI (U+009B)  ->  \u009b
//
// In a body (an item's contents) tab and line feed stay as they are, and so does the carriage
// return of a CR LF pair; in a one-line field (a title, a label, a value) only tab stays.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class ControlContext { kBody, kLine };

// Appends `utf8`, which must be well-formed UTF-8, with its control characters escaped.
void appendVisible(std::string& out, std::string_view utf8, ControlContext context);

std::string visibleText(std::string_view utf8, ControlContext context);

// Appends `utf8` as appendVisible does in a body, and after each line feed that more of
// `utf8` follows calls `lineOpened`, which may append the start of the new line (the text
// format's mark of a line's level). The line feeds it sees are the text's own, as every other
// control is an escape: no control can open a line without it.
void appendVisibleBody(std::string& out, std::string_view utf8,
                       const std::function<void(std::string&)>& lineOpened);

// Appends bytes of any kind: each byte that is no part of a well-formed UTF-8 character as
// \xHH (a lone 0x9B is a CSI to a terminal in its 8-bit mode), the controls of a line escaped
// as above, and each line feed as `lineBreak` (for instance a line feed and the indent of a
// continuation line).
void appendVisibleBytes(std::string& out, std::string_view bytes, std::string_view lineBreak);

// A file name of any bytes for a one-line message, as appendVisibleBytes shows it with a line
// feed escaped like every other control.
std::string visibleName(std::string_view bytes);

}  // namespace platform
