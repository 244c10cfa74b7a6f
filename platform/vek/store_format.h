// The native store's on-disk format (docs/store-format.md): a data file of one header and
// a run of self-checking records, each of which can be recognised from its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vek/store_writer.h"

namespace vek::format {

// The data file inside a store directory.
inline constexpr const char* kDataFileName = "messages";

inline constexpr std::string_view kFileMagic{"vekstore", 8};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kFileHeaderSize = 16;

inline constexpr std::string_view kRecordMagic{"vekR", 4};
inline constexpr std::size_t kRecordHeadSize = 8;
inline constexpr std::size_t kRecordTrailerSize = 12;
inline constexpr std::size_t kFieldHeadSize = 8;
inline constexpr std::size_t kMinRecordSize = kRecordHeadSize + kRecordTrailerSize;
// Bounds how much a reader ever takes in for one record, whatever the bytes claim.
inline constexpr std::size_t kMaxRecordSize = std::size_t{64} << 20;

std::string encodeFileHeader();

enum class HeaderState {
  kValid,
  kIncomplete,  // a true prefix of a header: a creator stopped while writing it
  kForeign,     // not a store data file
  kNewer,       // a store of a later format version
};
HeaderState checkFileHeader(std::string_view bytes);

// Why a message cannot be stored (a NUL byte, too large), or nothing.
std::optional<std::string> messageProblem(const Message& message);
std::size_t recordSize(const Message& message);
// Appends the record of a message that has no problem.
void appendRecord(const Message& message, std::string& out);

struct FieldView {
  std::string_view key;
  std::string_view value;
};

// The record length a trailer (the last kRecordTrailerSize bytes of a record) claims, or
// nothing when it carries no record magic or an impossible length.
std::optional<std::size_t> lengthFromTrailer(std::string_view trailer);
// The checksum a trailer carries, over every byte of its record before the checksum itself.
std::uint32_t checksumFromTrailer(std::string_view trailer);
// The record length a record head (its first kRecordHeadSize bytes) claims.
std::uint32_t lengthFromHead(std::string_view head);

// The fields of an intact record (`record` holds exactly its bytes); false when the lengths,
// the layout or the checksum betray damage.
bool decodeRecord(std::string_view record, std::vector<FieldView>& fields);

// Whether a key or value of decoded fields holds a NUL byte: a record that no writer of
// this store makes, which readers pass over. Checked only for records that are handed out.
bool holdsNul(const std::vector<FieldView>& fields);

}  // namespace vek::format
