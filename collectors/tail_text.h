// The text of a file's tail: strict UTF-8 for the whole tail where it is valid, else a walk
// over its lines that reads each line as UTF-8 or, failing that, with the Roman code page;
// and the "..." that marks a tail whose start was cut off.
#pragma once

#include <string_view>

#include "base/text/text.h"

namespace logs {

using platform::Text;

// The tail as one UTF-8 text when it is valid as a whole (terminators kept as they are),
// else decodeTailByLines.
Text decodeTailText(std::string_view bytes);

// The line walk: each line (ended by LF, a lone CR or CR LF) decoded as UTF-8, or with the
// Roman code page where it is not valid UTF-8; each terminator becomes one LF, and a last
// line without terminator gets none.
Text decodeTailByLines(std::string_view bytes);

// decodeTailText, followed by markCutStart when `cutStart` is set, with the text copied once.
Text tailText(std::string_view bytes, bool cutStart);

// The text of a tail that begins inside the file: everything before its first LF dropped
// (the LF stays) and "..." put in front; with no LF, "..." and the whole text.
Text markCutStart(Text text);

}  // namespace logs
