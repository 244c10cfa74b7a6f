// Appending to a native store. Every writer holds an exclusive flock on the data file while
// it checks the header and writes, so records of different writers never interleave; each
// record is whole in one write, a write that fails part-way is cut back off, and the torn end
// of a writer that was killed mid-write is cut back off by the next writer.
#include "platform/vek/store_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/system/file_descriptor.h"
#include "platform/vek/data_file.h"
#include "platform/vek/store_format.h"
#include "platform/vek/store_reader.h"

namespace vek {
namespace {

using platform::FileDescriptor;

// Records are gathered into chunks of about this size before each write.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool lockExclusive(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Under the lock: makes sure the file starts with a valid header, writing it to a new file
// or over the torn beginning that a creator left when it stopped part-way.
qz::Status prepareHeader(int fd, const std::string& file) {
  const qz::Result<format::HeaderState> header = dataFileHeaderState(fd, file);
  if (!header) return qz::Error{header.error()};
  switch (*header) {
    case format::HeaderState::kValid:
      return {};
    case format::HeaderState::kNewer:
      return qz::Error{file + " belongs to a newer store format"};
    case format::HeaderState::kForeign:
      return qz::Error{file + " is not a store data file"};
    case format::HeaderState::kIncomplete:
      break;
  }
  if (ftruncate(fd, 0) != 0 || !writeAll(fd, format::encodeFileHeader())) {
    return qz::Error{systemError("cannot write " + file)};
  }
  return {};
}

// Under the lock, with a valid header: cuts off what follows the newest intact record, the
// torn end of a write that a killed writer or a crash left, so that new records follow a whole
// one. Readers pass over those bytes, so the cut changes nothing that a search returns. The
// newest record is found as a reader finds it, at a cost in proportion to the torn bytes.
qz::Status cutTornEnd(int fd, const std::string& file) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return qz::Error{systemError("cannot examine " + file)};
  const auto size = static_cast<std::uint64_t>(status.st_size);
  BackwardRecordReader reader(fd);
  const std::uint64_t intactEnd =
      reader.previous(size) ? reader.foundEnd() : std::uint64_t{format::kFileHeaderSize};
  if (intactEnd == size) return {};
  if (ftruncate(fd, static_cast<off_t>(intactEnd)) != 0) {
    return qz::Error{systemError("cannot cut back the torn end of " + file)};
  }
  return {};
}

}  // namespace

std::optional<std::string> unstorableReason(const Message& message) {
  return format::messageProblem(message);
}

qz::Status appendMessages(const std::string& directory, const std::vector<Message>& messages,
                          std::size_t* writtenOut) {
  std::size_t ignored = 0;
  std::size_t& written = writtenOut != nullptr ? *writtenOut : ignored;
  written = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (auto problem = format::messageProblem(messages[i])) {
      return qz::Error{"message " + std::to_string(i + 1) + " cannot be stored: " + *problem};
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) return qz::Error{"cannot create the store " + directory + ": " + ec.message()};

  const std::string file = directory + "/" + format::kDataFileName;
  // Closing the descriptor on any return also gives back the flock.
  FileDescriptor fd(openDataFile(AT_FDCWD, file.c_str(), O_RDWR | O_APPEND | O_CREAT, 0644));
  if (fd.get() < 0) return qz::Error{openFailure("open", file)};
  if (!lockExclusive(fd.get())) return qz::Error{systemError("cannot lock " + file)};
  if (qz::Status prepared = prepareHeader(fd.get(), file); !prepared) return prepared;
  if (qz::Status cut = cutTornEnd(fd.get(), file); !cut) return cut;

  std::string chunk;
  chunk.reserve(kChunkSize);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    format::appendRecord(messages[i], chunk);
    if (chunk.size() < kChunkSize && i + 1 < messages.size()) continue;
    const off_t before = lseek(fd.get(), 0, SEEK_END);
    if (before < 0 || !writeAll(fd.get(), chunk)) {
      const std::string why = systemError("cannot write " + file);
      // Take back a part-written chunk, so that no torn record stays behind.
      if (before >= 0) static_cast<void>(ftruncate(fd.get(), before) == 0);
      return qz::Error{why};
    }
    written = i + 1;
    chunk.clear();
  }
  return {};
}

}  // namespace vek
