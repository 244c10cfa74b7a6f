// Bisection over the byte offsets of a data file: each probe finds the nearest intact record
// that ends at or before it, as a backward search does, and reads its time.
#include "platform/vek/native_time_seek.h"

#include <optional>

#include "platform/vek/store_format.h"
#include "platform/vek/store_reader.h"
#include "platform/vek/vek_objects.h"

namespace vek {
namespace {

// Records without a time passed over at one probe before it counts as telling nothing.
constexpr int kUntimedRecordsPerProbe = 64;

struct TimedRecord {
  std::uint64_t start;
  std::uint64_t end;
  std::int64_t time;
};

std::optional<std::int64_t> timeOf(const std::vector<format::FieldView>& fields) {
  for (const format::FieldView& field : fields) {
    if (field.key == "Time") return wholeNumber(field.value);
  }
  return std::nullopt;
}

// The nearest record with a time that ends in (floor, end].
std::optional<TimedRecord> timedRecordBefore(int fd, std::uint64_t floor, std::uint64_t end) {
  BackwardRecordReader reader(fd);
  std::uint64_t position = end;
  for (int passed = 0; passed < kUntimedRecordsPerProbe && position > floor; ++passed) {
    const std::optional<std::uint64_t> start = reader.previous(position);
    if (!start || reader.foundEnd() <= floor) return std::nullopt;
    if (const std::optional<std::int64_t> time = timeOf(reader.fields())) {
      return TimedRecord{*start, reader.foundEnd(), *time};
    }
    position = *start;
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t endOfTimesUpTo(int fd, std::uint64_t size, std::int64_t time) {
  // Every record end with a time at most `time` found so far lies at or before `best`; the
  // rest of the answer is among the record ends in (low, high].
  std::uint64_t best = format::kFileHeaderSize;
  std::uint64_t low = format::kFileHeaderSize;
  std::uint64_t high = size;
  while (low < high) {
    const std::uint64_t middle = low + (high - low + 1) / 2;
    const std::optional<TimedRecord> record = timedRecordBefore(fd, low, middle);
    if (!record) {
      // No record with a time ends in (low, middle]: the answer lies above it, if anywhere.
      low = middle;
    } else if (record->time <= time) {
      best = record->end;
      low = middle;
    } else {
      high = record->start;
    }
  }
  return best;
}

}  // namespace vek
