// The native store's reader on damaged data files: a store of known messages is written with
// the store's own writer, its data file is then overwritten, spliced into and cut where the
// input says, and the whole store is read back in batches. No input may crash or hang the
// walk, and every message whose record bytes the edits left alone must still come back, in
// order.
//
// Input, read from the front (missing bytes read as 0):
//   byte  message count (1 + b % 48)
//   byte  batch size (1 + b % 16)
//   byte  bit 0: only messages with Kind=a (a query list); bit 1: start at a position
//   u24   that position, modulo the data file's final size + 1
//   per message: a byte (bit 7: Kind b, else a; bit 6: long; bits 0-5: length n), then n
//                bytes of its "Message" value (NUL bytes dropped); a long message takes one
//                more byte k and repeats its value up to k KiB, so that the data file
//                passes the reader's 64 KiB window (at most kMaxLongBytes in all)
//   edits until the input ends, at most 8: a byte (op % 3: 0 overwrite, 1 insert, 2 cut),
//                a u24 offset modulo the file's size + 1, and for overwrite and insert a
//                length byte and that many bytes
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "platform/vek/store_format.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek.h"
#include "platform/vek/vek_handle.h"
#include "tests/support/temp_dir.h"

namespace {

using vek::Message;
namespace format = vek::format;

constexpr std::size_t kMaxEdits = 8;
constexpr std::size_t kMaxLongBytes = std::size_t{1} << 20;

// Where a record lies in the data file as the edits leave it; `touched` once an edit has
// changed, moved apart or cut any of its bytes.
struct Placed {
  std::size_t start = 0;
  std::size_t end = 0;
  bool touched = false;
};

struct Layout {
  std::string file;
  std::vector<Placed> records;
  bool headerTouched = false;
};

bool overlaps(const Placed& record, std::size_t from, std::size_t to) {
  return record.start < to && from < record.end;
}

void overwrite(Layout& layout, std::size_t at, std::string_view bytes) {
  if (at + bytes.size() > layout.file.size()) layout.file.resize(at + bytes.size());
  layout.file.replace(at, bytes.size(), bytes);
  if (at < format::kFileHeaderSize && !bytes.empty()) layout.headerTouched = true;
  for (Placed& record : layout.records) {
    if (overlaps(record, at, at + bytes.size())) record.touched = true;
  }
}

void insert(Layout& layout, std::size_t at, std::string_view bytes) {
  if (bytes.empty()) return;
  layout.file.insert(at, bytes);
  if (at < format::kFileHeaderSize) layout.headerTouched = true;
  for (Placed& record : layout.records) {
    if (record.start >= at) {
      record.start += bytes.size();
      record.end += bytes.size();
    } else if (record.end > at) {
      record.touched = true;
    }
  }
}

void cut(Layout& layout, std::size_t at) {
  layout.file.resize(at);
  if (at < format::kFileHeaderSize) layout.headerTouched = true;
  for (Placed& record : layout.records) {
    if (record.end > at) record.touched = true;
  }
}

void applyEdits(qzfuzz::InputReader& input, Layout& layout) {
  for (std::size_t n = 0; n < kMaxEdits && !input.atEnd(); ++n) {
    const std::uint8_t op = input.byte() % 3;
    const std::size_t at = input.u24() % (layout.file.size() + 1);
    if (op == 2) {
      cut(layout, at);
      continue;
    }
    const std::string_view bytes = input.take(input.byte());
    op == 0 ? overwrite(layout, at, bytes) : insert(layout, at, bytes);
  }
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  QZ_FUZZ_CHECK(out.good(), "the damaged data file is written");
}

struct Span {
  std::size_t start;
  std::size_t end;
};

// Every span of the file, ending at or before `limit`, that passes every check of an intact
// record. Edits can forge one (its checksum included) over records they left alone; a reader
// rightly takes it as a record and steps over what it covers.
std::vector<Span> recordLikeSpans(const std::string& file, std::size_t limit) {
  const std::string_view bytes = std::string_view(file).substr(0, limit);
  std::vector<Span> spans;
  std::vector<format::FieldView> fields;
  for (std::size_t at = bytes.find(format::kRecordMagic); at != std::string_view::npos;
       at = bytes.find(format::kRecordMagic, at + 1)) {
    const std::size_t end = at + format::kRecordMagic.size();
    if (end < format::kFileHeaderSize + format::kMinRecordSize) continue;
    const auto length = format::lengthFromTrailer(
        bytes.substr(end - format::kRecordTrailerSize, format::kRecordTrailerSize));
    if (!length || *length > end - format::kFileHeaderSize) continue;
    if (format::decodeRecord(bytes.substr(end - *length, *length), fields)) {
      spans.push_back({end - *length, end});
    }
  }
  return spans;
}

// A record under a record-like span that ends after it may be stepped over.
bool shadowed(const std::vector<Span>& spans, const Placed& record) {
  return std::any_of(spans.begin(), spans.end(), [&record](const Span& span) {
    return span.end > record.end && span.start < record.end;
  });
}

Message fieldsOf(vek_object* message) {
  Message fields;
  for (std::uint32_t n = 0; const char* key = vek_key(message, n); ++n) {
    const char* value = vek_value(message, n);
    QZ_FUZZ_CHECK(value != nullptr, "every key has a value");
    fields.emplace_back(key, value);
  }
  if (!fields.empty()) {
    const char* first = vek_get(message, fields.front().first.c_str());
    QZ_FUZZ_CHECK(first != nullptr && fields.front().second == first,
                  "vek_get gives the first value of a key");
  }
  return fields;
}

// Every message of the store from `start` backwards, newest first, in batches; aborts when
// the walk takes more searches than the file could hold records.
std::vector<Message> readBack(const std::string& directory, vek_object* queries,
                              std::uint64_t start, std::uint64_t batch, std::size_t fileSize) {
  std::vector<Message> messages;
  vek::Handle store(vek_open_path(directory.c_str(), 0));
  if (!store) return messages;
  const std::size_t maxSearches = fileSize / format::kMinRecordSize + 2;
  std::uint64_t resume = start;
  for (std::size_t searches = 1;; ++searches) {
    QZ_FUZZ_CHECK(searches <= maxSearches, "the walk ends");
    const std::uint64_t from = resume;
    vek::Handle response(vek_match(store.get(), queries, &resume, from, batch, 0, -1));
    if (!response) break;
    QZ_FUZZ_CHECK(resume < from && resume >= format::kFileHeaderSize,
                  "each search moves the walk towards the start");
    std::uint64_t count = 0;
    while (vek_object* message = vek_next(response.get())) {
      messages.push_back(fieldsOf(message));
      ++count;
    }
    QZ_FUZZ_CHECK(count >= 1 && count <= batch, "a response holds 1 to count messages");
  }
  QZ_FUZZ_CHECK(messages.size() <= fileSize / format::kMinRecordSize,
                "no more messages than records fit");
  return messages;
}

const qztest::TempDir& tempDir() {
  static const qztest::TempDir dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qzfuzz::InputReader input(data, size);
  const std::size_t count = 1 + input.byte() % 48;
  const std::uint64_t batch = 1 + input.byte() % 16;
  const std::uint8_t flags = input.byte();
  const bool onlyKindA = (flags & 1) != 0;
  const bool fromPosition = (flags & 2) != 0;
  const std::uint32_t position = input.u24();

  std::vector<Message> messages;
  std::size_t longBytes = 0;
  for (std::size_t n = 0; n < count; ++n) {
    const std::uint8_t head = input.byte();
    std::string value = qzfuzz::withoutNul(input.take(head & 0x3F));
    if ((head & 0x40) != 0) {
      const std::size_t wanted = std::size_t{input.byte()} << 10;
      if (value.empty()) value = "x";
      const std::string unit = value;
      while (value.size() < wanted && longBytes + value.size() < kMaxLongBytes) {
        value += unit;
      }
      longBytes += value.size();
    }
    messages.push_back({{"N", std::to_string(n)},
                        {"Kind", (head & 0x80) != 0 ? "b" : "a"},
                        {"Message", std::move(value)}});
  }

  const std::string directory = tempDir().pathOf("store");
  const std::string dataFile = directory + "/" + format::kDataFileName;
  std::filesystem::remove_all(directory);
  QZ_FUZZ_CHECK(vek::appendMessages(directory, messages), "the store is written");

  Layout layout{readFile(dataFile), {}, false};
  std::size_t at = format::kFileHeaderSize;
  for (const Message& message : messages) {
    layout.records.push_back({at, at + format::recordSize(message), false});
    at = layout.records.back().end;
  }
  QZ_FUZZ_CHECK(at == layout.file.size(), "the writer wrote exactly the records");
  applyEdits(input, layout);
  writeFile(dataFile, layout.file);

  vek::Handle list(vek_new(VEK_KIND_QUERY_LIST));
  if (onlyKindA) {
    vek::Handle query(vek_new(VEK_KIND_QUERY));
    vek_set_query(query.get(), "Kind", "a", VEK_OP_EQUAL);
    vek_append(list.get(), query.get());
  }
  const std::size_t limit = fromPosition ? position % (layout.file.size() + 1) : layout.file.size();
  const std::vector<Message> found = readBack(
      directory, list.get(), fromPosition ? limit : VEK_START_NEWEST, batch, layout.file.size());
  if (layout.headerTouched) return 0;

  // The untouched records the search covers, newest first, must come back in that order
  // among whatever else the damage made look like records.
  const std::vector<Span> spans = recordLikeSpans(layout.file, limit);
  std::vector<const Message*> expected;
  for (std::size_t n = messages.size(); n-- > 0;) {
    const Placed& record = layout.records[n];
    if (record.touched || record.end > limit) continue;
    if (onlyKindA && messages[n][1].second != "a") continue;
    if (shadowed(spans, record)) continue;
    expected.push_back(&messages[n]);
  }
  std::size_t matched = 0;
  for (const Message& message : found) {
    if (matched < expected.size() && message == *expected[matched]) ++matched;
  }
  if (matched < expected.size()) {
    std::fprintf(stderr, "message N=%s not found\n", (*expected[matched])[0].second.c_str());
  }
  QZ_FUZZ_CHECK(matched == expected.size(), "every untouched record is found, in order");
  return 0;
}
