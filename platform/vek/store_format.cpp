// Encoding and checking of the header and the records; little-endian throughout.
#include "platform/vek/store_format.h"

#include <cstring>

#include "platform/vek/crc32c.h"

namespace vek::format {
namespace {

void putU32(std::string& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                         static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  out.append(bytes, 4);
}

std::uint32_t getU32(const char* p) {
  // Read as unsigned bytes, since a plain char may be signed and 0x80 or above would then spread
  // ones over the higher bytes; going byte by byte also needs no alignment.
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t{u[0]} | std::uint32_t{u[1]} << 8 | std::uint32_t{u[2]} << 16 |
         std::uint32_t{u[3]} << 24;
}

bool hasNul(std::string_view bytes) { return bytes.find('\0') != std::string_view::npos; }

// A compare of known length, which the compiler makes one load and one compare.
bool holdsRecordMagicAt(const char* p) {
  return std::memcmp(p, kRecordMagic.data(), kRecordMagic.size()) == 0;
}

}  // namespace

std::string encodeFileHeader() {
  std::string header(kFileMagic);
  putU32(header, kVersion);
  // The checksum is taken before its own four bytes are appended, so it covers the magic and the
  // version, 12 bytes in all.
  putU32(header, crc32c(header));
  return header;
}

HeaderState checkFileHeader(std::string_view bytes) {
  if (bytes.size() < kFileHeaderSize) {
    // An empty file is a prefix too, and so counts as incomplete rather than foreign.
    return encodeFileHeader().starts_with(bytes) ? HeaderState::kIncomplete : HeaderState::kForeign;
  }
  if (bytes.substr(0, kFileMagic.size()) != kFileMagic ||
      getU32(bytes.data() + 12) != crc32c(bytes.substr(0, 12))) {
    return HeaderState::kForeign;
  }
  // The version is looked at only once the checksum holds, so a damaged version field is reported
  // as foreign, not as newer.
  return getU32(bytes.data() + 8) == kVersion ? HeaderState::kValid : HeaderState::kNewer;
}

// A single field "A" = "bc" gives 20 + 8 + 1 + 2 = 31 bytes.
std::size_t recordSize(const Message& message) {
  std::size_t size = kMinRecordSize;
  for (const auto& [key, value] : message) size += kFieldHeadSize + key.size() + value.size();
  return size;
}

std::optional<std::string> messageProblem(const Message& message) {
  for (const auto& [key, value] : message) {
    if (hasNul(key) || hasNul(value)) return "a key or value holds a NUL byte";
  }
  if (recordSize(message) > kMaxRecordSize) return "the message is larger than 64 MiB";
  return std::nullopt;
}

// The message must have passed messageProblem: its size limit is what lets every length here fit
// in 32 bits. Bytes already in `out` stay, and the checksum starts after them.
void appendRecord(const Message& message, std::string& out) {
  const std::size_t start = out.size();
  const auto length = static_cast<std::uint32_t>(recordSize(message));
  out.reserve(start + length);
  putU32(out, length);
  putU32(out, static_cast<std::uint32_t>(message.size()));
  for (const auto& [key, value] : message) {
    putU32(out, static_cast<std::uint32_t>(key.size()));
    putU32(out, static_cast<std::uint32_t>(value.size()));
    out += key;
    out += value;
  }
  // The length is repeated here so that a backward reader can get from a record's end to its
  // start. In a 31-byte record it lies at offset 19, and the checksum after it covers bytes 0 to
  // 22.
  putU32(out, length);
  putU32(out, crc32c(std::string_view(out).substr(start)));
  out += kRecordMagic;
}

std::optional<std::size_t> lengthFromTrailer(std::string_view trailer) {
  if (trailer.size() != kRecordTrailerSize || !holdsRecordMagicAt(trailer.data() + 8)) {
    return std::nullopt;
  }
  const std::size_t length = getU32(trailer.data());
  // Still only a claim: the magic may occur inside a value, so the caller has to check the record
  // itself.
  if (length < kMinRecordSize || length > kMaxRecordSize) return std::nullopt;
  return length;
}

std::uint32_t checksumFromTrailer(std::string_view trailer) { return getU32(trailer.data() + 4); }

std::uint32_t lengthFromHead(std::string_view head) { return getU32(head.data()); }

bool decodeRecord(std::string_view record, std::vector<FieldView>& fields) {
  // Fields are written over in place, so a walk over records of the same shape never
  // allocates or clears; a damaged record leaves none.
  const auto damaged = [&fields] {
    fields.clear();
    return false;
  };
  const std::size_t size = record.size();
  // This comes first: it keeps the subtraction below from wrapping and the fixed-offset reads
  // inside the record.
  if (size < kMinRecordSize || size > kMaxRecordSize) return damaged();
  const char* p = record.data();
  const std::size_t trailer = size - kRecordTrailerSize;
  if (getU32(p) != size || getU32(p + trailer) != size ||
      !holdsRecordMagicAt(p + size - kRecordMagic.size())) {
    return damaged();
  }
  if (getU32(p + trailer + 4) != crc32c(record.substr(0, trailer + 4))) return damaged();
  const std::uint32_t count = getU32(p + 4);
  // Each field needs at least its head, so a count beyond that is damage, not a big reserve.
  if (count > (trailer - kRecordHeadSize) / kFieldHeadSize) return damaged();
  fields.resize(count);
  const char* at = p + kRecordHeadSize;
  const char* const end = p + trailer;
  for (FieldView& field : fields) {
    if (static_cast<std::size_t>(end - at) < kFieldHeadSize) return damaged();
    const std::size_t keyLength = getU32(at);
    const std::size_t valueLength = getU32(at + 4);
    at += kFieldHeadSize;
    const auto left = static_cast<std::size_t>(end - at);
    // Subtracting rather than adding the lengths cannot overflow. With 10 bytes left, a key of 4
    // and a value of 7 fail, as 7 > 6.
    if (keyLength > left || valueLength > left - keyLength) return damaged();
    // The views point into `record`, so they hold only while its bytes stay in place.
    field = {std::string_view(at, keyLength), std::string_view(at + keyLength, valueLength)};
    at += keyLength + valueLength;
  }
  // Bytes left over after the last field are damage as well, even under a matching checksum.
  return at == end || damaged();
}

bool holdsNul(const std::vector<FieldView>& fields) {
  for (const FieldView& field : fields) {
    if (hasNul(field.key) || hasNul(field.value)) return true;
  }
  return false;
}

}  // namespace vek::format
