// Diagnostic message collector: the newest diagnostic messages, each a block of sorted
// "key: value" lines, oldest block first, bounded at 65536 code units.
#pragma once

#include <cstddef>
#include <optional>

#include "base/system/system.h"
#include "logitem/log_item.h"
#include "platform/vek/vek.h"

namespace logs {

// Runs the query against the diagnostic-messages store (or, when the store's directory has
// no direct 8-bit form, against the default system log store): at most 250 messages, newest
// first. The store is released before this returns; the caller releases the response.
vek_object* copyResponseForDiagnosticMessagesQuery(vek_object* query);

// Renders a response. When `lastModified` is given and still empty it receives the date of
// the first "Time" value rendered; a date already in it stays. The response stays its
// owner's.
Text stringForDiagnosticMessagesResponse(vek_object* response,
                                         std::optional<qz::Date>* lastModified);

// The diagnostic item, or nothing when no query can be made or the store not searched.
std::optional<LogItem> diagnosticMessagesItem(const platform::System& system);

// The item for a rendered text and the date of the last-modified slot.
LogItem diagnosticMessagesItemFor(Text contents, std::optional<qz::Date> lastModified);

// The count the item carries for a text of `length` code units, under "byteSize" and as the
// size formatter's input: its low 32 bits as a signed 32-bit integer.
qz::Number diagnosticLengthNumber(std::size_t length);

}  // namespace logs
