// Export-format text and the run of systemd-journal-remote that turns it into a journal.
#include "tests/support/journal_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

// Handed to both posix_spawn calls, so that the tools run with the test's own environment.
extern char** environ;

namespace qztest {
namespace {

// Where Debian and other systems put the converter.
constexpr const char* kJournalRemoteCandidates[] = {
    "/usr/lib/systemd/systemd-journal-remote",
    "/lib/systemd/systemd-journal-remote",
    "/usr/bin/systemd-journal-remote",
};

// The monotonic clock of the written boot starts this long before the first entry.
constexpr std::uint64_t kBootStartMicroseconds = 1'700'000'000'000'000;

// The bytes are taken as unsigned: as signed chars, those from 0x80 up would be negative, fall
// below 0x20 and push all UTF-8 text beyond ASCII into the binary form. A tab counts as a control
// byte too.
bool needsBinaryForm(std::string_view value) {
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 and six zero bytes.
void appendLittleEndian64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Object types and fields of the journal file format.
constexpr unsigned char kEntryObject = 3;
constexpr std::size_t kSeqnumIdField = 72;        // the header's sequence-number id, 16 bytes
constexpr std::size_t kEntryArrayField = 176;     // the header's first entry array
constexpr std::size_t kNextEntryArrayField = 16;  // an entry array's next one

// Goes from the highest byte down, shifting the earlier ones up. The caller makes sure that 8
// bytes stand at `offset`. The cast keeps a byte from 0x80 up from being sign-extended over the
// bytes already gathered.
std::uint64_t littleEndian64At(const std::string& bytes, std::size_t offset) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// The offsets of the file's chain of entry arrays, which list all its entries, in order.
std::vector<std::size_t> entryArrayOffsets(const std::string& bytes) {
  std::vector<std::size_t> offsets;
  if (bytes.size() < kEntryArrayField + 8) return offsets;
  // An offset of 0 ends the chain. An array is taken only if its link, 8 bytes at 16, lies within
  // the file, so an offset needs 24 bytes after it. The bound of 64 ends a chain that leads back
  // into itself.
  for (std::uint64_t at = littleEndian64At(bytes, kEntryArrayField);
       at != 0 && at + kNextEntryArrayField + 8 <= bytes.size() && offsets.size() < 64;
       at = littleEndian64At(bytes, at + kNextEntryArrayField)) {
    offsets.push_back(at);
  }
  return offsets;
}

}  // namespace

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool damageEntryArray(const std::string& journal, std::size_t which) {
  const std::vector<std::size_t> offsets = entryArrayOffsets(readFile(journal));
  if (which >= offsets.size()) return false;
  // Opened for both reading and writing, since `out` alone would empty the journal. Here only one
  // byte changes, the object's first, which holds its type.
  std::fstream file(journal, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offsets[which]));
  file.put(static_cast<char>(kEntryObject));
  return static_cast<bool>(file);
}

std::size_t entryArrayCount(const std::string& journal) {
  return entryArrayOffsets(readFile(journal)).size();
}

bool shareSequence(const std::string& journal, const std::string& from) {
  const std::string source = readFile(from);
  // Both files must reach byte 88, the end of the id (72 + 16). The target is checked as well
  // because writing past its end would lengthen a short file instead of replacing its id.
  if (source.size() < kSeqnumIdField + 16 || readFile(journal).size() < kSeqnumIdField + 16) {
    return false;
  }
  std::fstream file(journal, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(kSeqnumIdField));
  file.write(source.data() + kSeqnumIdField, 16);
  return static_cast<bool>(file);
}

std::string journalctlPath() {
  for (const char* candidate : {"/usr/bin/journalctl", "/bin/journalctl"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "";
}

std::optional<std::vector<std::string>> journalctlMessages(const std::string& directory) {
  const std::string tool = journalctlPath();
  if (tool.empty()) return {};
  // The output goes to a file named after the directory, "/tmp/j.journalctl" for "/tmp/j". With a
  // pipe, the child could block on a full one while this waits for it to exit.
  const std::string output = directory + ".journalctl";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string where = "--directory=" + directory;
  // posix_spawn wants pointers to non-const text but does not write through them. `tool` and
  // `where` own the text and have to outlive the call.
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(where.c_str()),
                  const_cast<char*>("--no-pager"), const_cast<char*>("-o"),
                  const_cast<char*>("cat"),        nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  // A tool ended by a signal or with a non-zero status gives no value at all, which differs from
  // an empty list, the answer for a journal without messages.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const std::string text = readFile(output);
  unlink(output.c_str());
  std::vector<std::string> messages;
  std::size_t start = 0;
  // Splits at line feeds: "a\n\nb\n" gives "a", "" and "b", with nothing after the final line
  // feed. A last line without one is kept. A message that itself holds line feeds comes out as
  // several.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    messages.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return messages;
}

std::string journalRemotePath() {
  for (const char* candidate : kJournalRemoteCandidates) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "";
}

std::string journalRemoteMissing() {
  return "systemd-journal-remote is not installed: the journal tests build their journal files "
         "with it. Install the Debian package systemd-journal-remote (scripts/setup.sh does).";
}

std::string exportText(const std::vector<JournalEntry>& entries,
                       const std::vector<JournalClock>& clocks) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const JournalEntry& entry = entries[i];
    // Clocks pair with entries by position. Entries beyond the end of `clocks` get the defaults, a
    // zero time and an empty id, which are both replaced below.
    const JournalClock clock = i < clocks.size() ? clocks[i] : JournalClock{};
    std::uint64_t monotonic = clock.monotonicMicroseconds;
    // Zero stands for "not given". The time is then counted from the boot's start: an entry at
    // 1'700'000'000'500'000 gets 500'000. One at or before the start gets 1, as the unsigned
    // subtraction would otherwise wrap round or give 0.
    if (monotonic == 0) {
      monotonic = entry.realtimeMicroseconds > kBootStartMicroseconds
                      ? entry.realtimeMicroseconds - kBootStartMicroseconds
                      : 1;
    }
    text += "__REALTIME_TIMESTAMP=" + std::to_string(entry.realtimeMicroseconds) + "\n";
    text += "__MONOTONIC_TIMESTAMP=" + std::to_string(monotonic) + "\n";
    text +=
        "_BOOT_ID=" + (clock.bootId.empty() ? std::string(kJournalBootId) : clock.bootId) + "\n";
    for (const auto& [name, value] : entry.fields) {
      // In the binary form the name stands alone on its line, followed by the value's length in 8
      // bytes, the value and a line feed. For "a\nb" the length is 3, which tells the reader that
      // the inner line feed belongs to the value.
      if (needsBinaryForm(value)) {
        text += name + "\n";
        appendLittleEndian64(text, value.size());
        text += value + "\n";
      } else {
        text += name + "=" + value + "\n";
      }
    }
    // The empty line ends the entry. Without it the next entry's fields would run on into this
    // one.
    text += "\n";
  }
  return text;
}

std::string convertExportFile(const std::string& exportFile, const std::string& journal) {
  const std::string tool = journalRemotePath();
  if (tool.empty()) return journalRemoteMissing();
  const std::string errors = journal + ".errors";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must come after the action that opens descriptor 1, since the actions run in order. Both
  // streams then share one file, whose text becomes part of the returned problem.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const std::string output = "--output=" + journal;
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(output.c_str()),
                  const_cast<char*>(exportFile.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "cannot run " + tool;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return tool + " failed on " + exportFile + ":\n" + readFile(errors);
  }
  unlink(errors.c_str());
  return "";
}

std::string writeJournal(const std::string& journal, const std::vector<JournalEntry>& entries,
                         const std::vector<JournalClock>& clocks) {
  const std::string exportFile = journal + ".export";
  {
    // The stream lives in a block of its own so that it is flushed and closed before the converter
    // opens the file.
    std::ofstream out(exportFile, std::ios::binary | std::ios::trunc);
    const std::string text = exportText(entries, clocks);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) return "cannot write " + exportFile;
  }
  // Kept in a variable so that the export file is removed whether or not the conversion worked.
  std::string problem = convertExportFile(exportFile, journal);
  unlink(exportFile.c_str());
  return problem;
}

}  // namespace qztest
