// The diagnostic library: where the diagnostic-messages store lives, and the query that
// selects its messages.
#pragma once

#include "base/text/stored_text.h"
#include "platform/vek/vek.h"

// A new query list selecting the diagnostic messages, owned by the caller (vek_release);
// NULL when no list can be made. The list is empty: an empty list matches every message, and
// every message of the diagnostic-messages store is a diagnostic message.
vek_object* _MBCreateDiagnosticMessagesQuery();  // NOLINT(bugprone-reserved-identifier)

// The directory of the diagnostic-messages store, "/var/log/DiagnosticMessages". Read it
// anew at every use: it is the library's own value, which tests may put another in place of
// (platform/mobrey/mobrey_testing.h).
extern const platform::StoredText& kMBDiagnosticMessagesDirectory;
