// The journal store in a build without the journal library: nothing opens and nothing is
// sent, each with the reason, and the default-store rule never picks the journal.
#include "platform/vek/journal_mapping.h"
#include "platform/vek/journal_store.h"

namespace vek {
namespace {

constexpr const char* kUnsupported = "this build has no journal support (no libsystemd)";

qz::Error unsupported() { return qz::Error{kUnsupported}; }

}  // namespace

bool journalSupported() { return false; }

qz::Result<Handle> openSystemJournal() { return unsupported(); }

qz::Result<Handle> openJournalDirectory(const std::string& /*directory*/) { return unsupported(); }

qz::Result<Handle> openJournalFiles(std::vector<journal::FileSummary> /*files*/) {
  return unsupported();
}

// Messages are checked as a build with journal support checks them, so that a bad one is
// named the same way in every build.
qz::Status sendToJournal(const std::vector<Message>& messages, const std::string& /*socket*/) {
  for (const Message& message : messages) {
    if (const auto fields = journal::fieldsToWrite(message); !fields) {
      return qz::Error{fields.error()};
    }
  }
  return unsupported();
}

}  // namespace vek
