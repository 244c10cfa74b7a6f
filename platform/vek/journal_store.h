// The system journal as a store behind the client operations, and writing to it. Built on
// the journal library where the build has it; without it every journal store fails to open
// and journalSupported() is false, so the default-store rule never picks the journal.
#pragma once

#include <string>
#include <vector>

#include "base/errors/result.h"
#include "platform/vek/journal_store_files.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek.h"
#include "platform/vek/vek_handle.h"

namespace vek {

inline constexpr const char* kJournalSocket = "/run/systemd/journal/socket";

// Whether this build can read and write the journal.
bool journalSupported();

// The machine's own journal, as the journal daemon keeps it: the journal files in the folder
// of this machine's id under /var/log/journal and /run/log/journal, as far as the caller may
// read them. The reason instead when it cannot be opened.
qz::Result<Handle> openSystemJournal();

// The journal files (*.journal) in `directory`, and in the folders directly below it that are
// named after a machine (32 hex digits), as the journal daemon lays them out. The reason
// instead when `directory` is no directory.
qz::Result<Handle> openJournalDirectory(const std::string& directory);

// A journal store over exactly these files (journal::journalFilesIn lists them). Each file is
// handed to the journal library only when a search needs it.
qz::Result<Handle> openJournalFiles(std::vector<journal::FileSummary> files);

// What `store` could not read since it was opened or since the last call, as lines for the
// platform's log (empty when everything a search needed was read), and forgets it. A search
// that cannot read on ends there, as at the oldest entry, so what it gave holds no hole.
std::string takeReadProblems(vek_object* store);

// Sends the messages, in order, to the journal daemon, each as the fields that
// journal::fieldsToWrite gives. Checks every message first and sends nothing when one is
// refused; refuses to send when no daemon listens at `socket`, where the journal library
// would drop the messages without a word. The reason on any failure (after a failed send,
// it says how many messages went out).
qz::Status sendToJournal(const std::vector<Message>& messages, const std::string& socket);

}  // namespace vek
