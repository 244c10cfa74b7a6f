// The header and record encodings: what a header check decides, and that a record decodes
// only when every one of its bytes is as written.
#include "platform/vek/store_format.h"

#include <gtest/gtest.h>

#include "platform/vek/crc32c.h"

namespace vek::format {
namespace {

// Builds headers and records in memory, alters chosen bytes and checks what the format code makes
// of the result. Headers go to checkFileHeader, and records written by appendRecord go to
// decodeRecord. Where an altered byte is to be judged for itself, its CRC is computed again and
// stored low byte first, so that a failed checksum cannot decide the outcome.
TEST(StoreFormatTest, AHeaderIsValidIncompleteForeignOrNewer) {
  const std::string header = encodeFileHeader();
  ASSERT_EQ(header.size(), kFileHeaderSize);
  std::string newer = header;
  // Byte 8 lies within the 12 bytes that the checksum covers. With the checksum renewed below,
  // kNewer rests on this byte alone.
  newer[8] = 2;
  const std::uint32_t crc = crc32c(std::string_view(newer).substr(0, 12));
  for (int i = 0; i < 4; ++i) newer[12 + i] = static_cast<char>(crc >> (8 * i));
  std::string badChecksum = header;
  badChecksum[15] ^= 1;
  // "vekstorX" is shorter than a header and still foreign: a short input is incomplete if it
  // agrees with a header as far as it goes.
  const std::pair<std::string, HeaderState> cases[] = {
      {header, HeaderState::kValid},        {header + "records follow", HeaderState::kValid},
      {"", HeaderState::kIncomplete},       {header.substr(0, 11), HeaderState::kIncomplete},
      {"vekstorX", HeaderState::kForeign},  {"GIF89a..........", HeaderState::kForeign},
      {badChecksum, HeaderState::kForeign}, {newer, HeaderState::kNewer},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(checkFileHeader(bytes), expected);
  }
}

TEST(StoreFormatTest, ARecordDecodesToItsFieldsAndItsTrailerGivesItsLength) {
  const Message message = {{"Message", "hello"}, {"", ""}, {"K", "v"}};
  std::string record;
  appendRecord(message, record);
  ASSERT_EQ(record.size(), recordSize(message));
  EXPECT_EQ(lengthFromTrailer(std::string_view(record).substr(record.size() - kRecordTrailerSize)),
            record.size());
  std::vector<FieldView> fields;
  ASSERT_TRUE(decodeRecord(record, fields));
  ASSERT_EQ(fields.size(), 3U);
  EXPECT_EQ(fields[0].key, "Message");
  EXPECT_EQ(fields[0].value, "hello");
  EXPECT_EQ(fields[1].key, "");
  EXPECT_EQ(fields[2].value, "v");
}

TEST(StoreFormatTest, AnyChangedOrMissingByteMakesARecordUnreadable) {
  std::string record;
  appendRecord({{"Sender", "kernel"}, {"Message", "ok"}}, record);
  std::vector<FieldView> fields;
  for (std::size_t at = 0; at < record.size(); ++at) {
    std::string changed = record;
    // XOR with a nonzero mask changes the byte whatever its value, so no position is tested with
    // an unchanged record.
    changed[at] ^= 0x10;
    EXPECT_FALSE(decodeRecord(changed, fields)) << "byte " << at;
    EXPECT_FALSE(decodeRecord(std::string_view(record).substr(0, at), fields)) << "length " << at;
  }
}

TEST(StoreFormatTest, AChecksummedRecordWithANulInAValueIsRecognisedAsOne) {
  // Written by hand as a careless writer would: every length and the checksum agree.
  std::string record;
  appendRecord({{"K", "aXb"}}, record);
  // Index 18 is the X: 8 bytes of record head, 8 bytes before the field's text, the key K and the
  // value's a.
  record[8 + 8 + 1 + 1] = '\0';
  const std::size_t crcAt = record.size() - 8;
  const std::uint32_t crc = crc32c(std::string_view(record).substr(0, crcAt));
  for (int i = 0; i < 4; ++i) record[crcAt + i] = static_cast<char>(crc >> (8 * i));
  std::vector<FieldView> fields;
  ASSERT_TRUE(decodeRecord(record, fields)) << "its bounds can be trusted";
  EXPECT_TRUE(holdsNul(fields));
  std::string clean;
  appendRecord({{"K", "aXb"}}, clean);
  ASSERT_TRUE(decodeRecord(clean, fields));
  EXPECT_FALSE(holdsNul(fields));
  EXPECT_EQ(messageProblem({{"K", std::string("a\0b", 3)}}), "a key or value holds a NUL byte");
  // The value alone takes up kMaxRecordSize, so the key and the record's framing push it over the
  // limit.
  EXPECT_EQ(messageProblem({{"K", std::string(kMaxRecordSize, 'x')}}),
            "the message is larger than 64 MiB");
  EXPECT_EQ(messageProblem({{"K", "fine"}}), std::nullopt);
}

}  // namespace
}  // namespace vek::format
