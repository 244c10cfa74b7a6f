// The native store behind the client operations: a directory whose data file is searched
// backwards from a byte position (docs/store-format.md).
#include "platform/vek/native_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/system/positioned_read.h"
#include "platform/vek/data_file.h"
#include "platform/vek/kernel_messages.h"
#include "platform/vek/native_time_seek.h"
#include "platform/vek/record_messages.h"
#include "platform/vek/search_deadline.h"
#include "platform/vek/store_reader.h"
#include "platform/vek/vek_objects.h"

namespace vek {
namespace {

// Whatever stands in the data file's place, a link, a FIFO or a device, the open returns at
// once and follows nothing; checkDataFile then refuses anything but a regular file.
int openStoreDataFile(int directoryFd) {
  return vek::openDataFile(directoryFd, format::kDataFileName, O_RDONLY);
}

// Whether the data file behind `fd` can be read as a store (an empty or half-made header
// counts as an empty store).
qz::Status checkDataFile(int fd, const std::string& file) {
  const qz::Result<format::HeaderState> header = dataFileHeaderState(fd, file);
  if (!header) return qz::Error{header.error()};
  switch (*header) {
    case format::HeaderState::kValid:
    case format::HeaderState::kIncomplete:
      return {};
    case format::HeaderState::kNewer:
      return qz::Error{file + " belongs to a newer store format"};
    case format::HeaderState::kForeign:
      break;
  }
  return qz::Error{file + " is not a store data file"};
}

// Whether the file behind `fd` now ends below `position`; then `size` becomes its size. Each
// true answer lowers `size`, so a walk asks again only a bounded number of times.
bool shrankBelow(int fd, std::uint64_t position, std::uint64_t& size) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || static_cast<std::uint64_t>(status.st_size) >= position ||
      static_cast<std::uint64_t>(status.st_size) >= size) {
    return false;
  }
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

// A position is a byte offset in the data file at which a record ends.
class NativeStore : public Store {
 public:
  // Takes both descriptors of the store in `directory`; `dataFd` is -1 while the store has
  // no data file.
  NativeStore(std::string directory, int directoryFd, int dataFd)
      : directory_(std::move(directory)),
        directoryFd_(directoryFd),
        data_(dataFd >= 0 ? std::make_shared<platform::FileDescriptor>(dataFd) : nullptr) {}
  ~NativeStore() override;

  Result match(const Search& search) override;
  StoreIdentity identity() const override { return {kNativeStoreKind, {directory_}}; }

 private:
  // The data file once it exists; -1 while the store is still empty.
  int dataFile();
  // endOfTimesUpTo on the data file, kept for the file's size: the batches of one search
  // seek once.
  std::uint64_t endOfTimes(int fd, std::uint64_t size, std::int64_t time);

  struct Seek {
    std::uint64_t size;
    std::int64_t time;
    std::uint64_t end;
  };
  std::vector<Seek> seeks_;

  std::string directory_;  // as it was opened
  int directoryFd_;
  // Shared with the responses, which read their messages from it after the search.
  std::shared_ptr<const platform::FileDescriptor> data_;
};

NativeStore::~NativeStore() { close(directoryFd_); }

int NativeStore::dataFile() {
  if (data_) return data_->get();
  const int fd = openStoreDataFile(directoryFd_);
  if (fd < 0) return -1;
  if (!checkDataFile(fd, format::kDataFileName)) {
    close(fd);
    return -1;
  }
  data_ = std::make_shared<platform::FileDescriptor>(fd);
  return fd;
}

std::uint64_t NativeStore::endOfTimes(int fd, std::uint64_t size, std::int64_t time) {
  for (const Seek& seek : seeks_) {
    if (seek.size == size && seek.time == time) return seek.end;
  }
  constexpr std::size_t kKeptSeeks = 4;
  if (seeks_.size() == kKeptSeeks) seeks_.erase(seeks_.begin());
  const std::uint64_t end = endOfTimesUpTo(fd, size, time);
  seeks_.push_back({size, time, end});
  return end;
}

Store::Result NativeStore::match(const Search& search) {
  const int fd = dataFile();
  struct stat status {};
  // Nothing older than an empty store will ever appear: position 0.
  if (fd < 0 || fstat(fd, &status) != 0) return {Handle(), 0};
  // The header could still be torn: a half-made file holds no message.
  std::string head(format::kFileHeaderSize, '\0');
  if (!platform::readExactlyAt(fd, head.data(), head.size(), 0) ||
      format::checkFileHeader(head) != format::HeaderState::kValid) {
    return {Handle(), 0};
  }

  const SearchDeadline deadline(search.durationSeconds);
  std::optional<BackwardRecordReader> reader(std::in_place, fd);
  // The response keeps where each match lies, and reads it when the client steps to it.
  auto records = std::make_unique<RecordMessages>(data_);
  RecordMessages& matches = *records;
  Handle holder(new Response(std::move(records)));
  auto size = static_cast<std::uint64_t>(status.st_size);
  std::uint64_t position = std::min<std::uint64_t>(search.start, size);
  // A time window: the walk starts after the window's newest record and ends where its
  // oldest begins; what lies between is still checked against the queries.
  const TimeWindow window = timeWindowOf(search.queries);
  std::uint64_t floor = format::kFileHeaderSize;
  if (window.until) position = std::min(position, endOfTimes(fd, size, *window.until));
  if (window.since && *window.since > INT64_MIN) {
    floor = endOfTimes(fd, size, *window.since - 1);
  }
  std::uint64_t found = 0;
  bool outOfTime = false;
  for (std::uint64_t examined = 1; found < search.count; ++examined) {
    if (position <= floor) {
      position = std::min<std::uint64_t>(position, format::kFileHeaderSize);
      break;
    }
    if (deadline.passed(examined)) {
      outOfTime = true;
      break;
    }
    const std::optional<std::uint64_t> start = reader->previous(position);
    if (!start && shrankBelow(fd, position, size)) {
      // A writer cut back a torn end while the walk stood in it: nothing there was a record,
      // so the walk goes on from the new end, with nothing kept of the bytes read before.
      position = size;
      reader.emplace(fd);
      continue;
    }
    if (!start) {
      position = std::min<std::uint64_t>(position, format::kFileHeaderSize);
      break;
    }
    if (matchesQueries(search.queries, reader->fields(), kNativeKernelTerm) &&
        !format::holdsNul(reader->fields())) {
      matches.add(*start, reader->foundEnd(), reader->fields());
      ++found;
    }
    position = *start;
  }
  // Out of time before any match, the caller gets an empty response, not the "no more"
  // answer: older matches may still follow from the position.
  if (matches.size() == 0 && !outOfTime) holder.reset();
  return {std::move(holder), position};
}

}  // namespace

qz::Result<Handle> openNativeStore(const std::string& directory) {
  const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd < 0) return qz::Error{systemError("no store at " + directory)};
  const std::string file = directory + "/" + format::kDataFileName;
  int dataFd = openStoreDataFile(directoryFd);
  if (dataFd < 0 && errno != ENOENT) {
    // The reason is taken from errno before close can change it.
    qz::Error why{openFailure("read", file)};
    close(directoryFd);
    return why;
  }
  if (dataFd >= 0) {
    if (const qz::Status checked = checkDataFile(dataFd, file); !checked) {
      close(dataFd);
      close(directoryFd);
      return qz::Error{checked.error()};
    }
  }
  try {
    return Handle(new NativeStore(directory, directoryFd, dataFd));
  } catch (const std::bad_alloc&) {
    if (dataFd >= 0) close(dataFd);
    close(directoryFd);
    return qz::Error{"out of memory"};
  }
}

}  // namespace vek
