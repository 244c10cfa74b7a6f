// The journal store in a build without the journal library: nothing opens and nothing is
// sent, each with the reason, and the default-store rule never picks the journal.
#include "platform/vek/journal_mapping.h"
#include "platform/vek/journal_store.h"

namespace vek {
namespace {

constexpr const char* kUnsupported = "this build has no journal support (no libsystemd)";

template <typename T>
T unsupported(std::string* error, T result) {
  if (error != nullptr) *error = kUnsupported;
  return result;
}

}  // namespace

bool journalSupported() { return false; }

vek_object* openSystemJournal(std::string* error) {
  return unsupported<vek_object*>(error, nullptr);
}

vek_object* openJournalDirectory(const std::string& /*directory*/, std::string* error) {
  return unsupported<vek_object*>(error, nullptr);
}

vek_object* openJournalFiles(std::vector<journal::FileSummary> /*files*/, std::string* error) {
  return unsupported<vek_object*>(error, nullptr);
}

// Messages are checked as a build with journal support checks them, so that a bad one is
// named the same way in every build.
bool sendToJournal(const std::vector<Message>& messages, const std::string& /*socket*/,
                   std::string* error) {
  for (const Message& message : messages) {
    if (!journal::fieldsToWrite(message, error)) return false;
  }
  return unsupported(error, false);
}

}  // namespace vek
