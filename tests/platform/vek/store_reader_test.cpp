// Damage to a store's data file, as crashes, disk faults and stray writers leave it: a
// reader skips what is torn, damaged or foreign, and returns every intact message around it.
#include "platform/vek/store_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/vek/crc32c.h"
#include "platform/vek/store_format.h"
#include "platform/vek/store_writer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/numbered_messages.h"
#include "tests/support/store_contents.h"
#include "tests/support/temp_dir.h"

namespace vek {
namespace {

using qztest::numbered;
using qztest::numberedMessages;
using qztest::oldestFirst;
using qztest::readWholeFile;
using qztest::storeMessages;
using qztest::writeAll;

// Where each record begins in the data file of a store written by one append.
std::vector<std::size_t> recordStarts(const std::vector<Message>& messages) {
  std::vector<std::size_t> starts;
  std::size_t at = format::kFileHeaderSize;
  for (const Message& message : messages) {
    starts.push_back(at);
    at += format::recordSize(message);
  }
  return starts;
}

// Bytes this process has read through the system so far.
std::uint64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  std::uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return 0;
}

// Forged trailers packed one after another, each claiming `length` (a multiple of their size)
// and so finding, that far back, a head that claims the same: the length field of an earlier
// forged trailer. Only its checksum tells such a trailer from a record's.
std::string forgedTrailers(std::size_t count, std::uint32_t length) {
  std::string forged;
  for (std::size_t i = 0; i < count; ++i) {
    forged.append(reinterpret_cast<const char*>(&length), 4).append("\x01\x02\x03\x04", 4);
    forged += format::kRecordMagic;
  }
  return forged;
}

std::vector<Message> without(std::vector<Message> messages, std::size_t index) {
  messages.erase(messages.begin() + static_cast<std::ptrdiff_t>(index));
  return messages;
}

class StoreReaderTest : public ::testing::Test {
 protected:
  qztest::TempDir temp_;
  std::string directory_ = temp_.pathOf("store");
  std::string dataFile_ = directory_ + "/" + format::kDataFileName;

  void append(const std::vector<Message>& messages) {
    const qz::Status appended = appendMessages(directory_, messages);
    ASSERT_TRUE(appended) << appended.error();
  }
  std::vector<Message> read() { return oldestFirst(storeMessages(directory_)); }
};

TEST_F(StoreReaderTest, ALastRecordCutShortIsSkippedAndLaterAppendsAreFound) {
  const std::vector<Message> messages = numberedMessages(10);
  const std::size_t lastSize = format::recordSize(messages.back());
  for (std::size_t cut : {std::size_t{1}, std::size_t{4}, std::size_t{12}, std::size_t{13},
                          lastSize - 8, lastSize - 1}) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    std::filesystem::remove_all(directory_);
    append(messages);
    std::filesystem::resize_file(dataFile_, std::filesystem::file_size(dataFile_) - cut);
    EXPECT_EQ(read(), without(messages, 9));

    append({numbered(10)});
    std::vector<Message> expected = without(messages, 9);
    expected.push_back(numbered(10));
    EXPECT_EQ(read(), expected);
  }
}

TEST_F(StoreReaderTest, ADamagedByteAnywhereInARecordCostsThatRecordAlone) {
  const std::vector<Message> messages = numberedMessages(10);
  append(messages);
  const std::string intact = readWholeFile(dataFile_);
  const std::size_t start = recordStarts(messages)[4];
  for (std::size_t at = start; at < start + format::recordSize(messages[4]); ++at) {
    SCOPED_TRACE("byte " + std::to_string(at - start) + " of the record");
    std::string damaged = intact;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    writeAll(dataFile_, damaged);
    ASSERT_EQ(read(), without(messages, 4));
  }
}

TEST_F(StoreReaderTest, ForeignBytesBetweenRecordsAreSkipped) {
  std::string lookalike;  // trailers claiming impossible or wrong lengths
  for (std::uint32_t length : {0U, 19U, 40U, 1000U, 0xFFFFFFFFU}) {
    lookalike.append(reinterpret_cast<const char*>(&length), 4).append("\0\0\0\0", 4);
    lookalike += format::kRecordMagic;
  }
  std::string copied;  // a record with one byte of its contents changed
  format::appendRecord(numbered(99), copied);
  copied[10] = 'X';
  std::string withNul;  // checksummed as a careless writer would, but holding a NUL
  format::appendRecord({{"Message", "aXb"}}, withNul);
  withNul[8 + 8 + 7 + 1] = '\0';
  const std::uint32_t crc = crc32c(std::string_view(withNul).substr(0, withNul.size() - 8));
  for (int i = 0; i < 4; ++i) withNul[withNul.size() - 8 + i] = static_cast<char>(crc >> (8 * i));
  std::mt19937 random(7);
  std::string noise(5000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::pair<const char*, std::string> garbage[] = {
      {"zeros", std::string(4096, '\0')},
      {"record magic over and over",
       [] {
         std::string s;
         for (int i = 0; i < 500; ++i) s += format::kRecordMagic;
         return s;
       }()},
      {"trailers that lie", lookalike},
      {"a record whose checksum fails", copied},
      {"a checksummed record holding a NUL", withNul},
      {"noise", noise},
      {"one byte", "x"},
  };
  for (const auto& [name, bytes] : garbage) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(directory_);
    append({numbered(0), numbered(1), numbered(2)});
    // Added as bytes: a writer would first cut back what follows its newest intact record.
    std::string after = bytes;
    for (int n : {3, 4, 5}) format::appendRecord(numbered(n), after);
    std::ofstream(dataFile_, std::ios::binary | std::ios::app) << after;
    EXPECT_EQ(read(), numberedMessages(6));
  }
}

// A reader that read every length a forged trailer claims would read four times as much for a
// stretch twice as long whose trailers claim twice the length; stepping over damage costs in
// proportion to what it passes over.
TEST_F(StoreReaderTest, SteppingOverForgedTrailersCostsInProportionToTheirStretch) {
  const auto bytesReadFor = [&](std::size_t count) {
    std::filesystem::remove_all(directory_);
    append({numbered(0), numbered(1), numbered(2)});
    const auto length = static_cast<std::uint32_t>(format::kRecordTrailerSize * (count / 2));
    // The records after the forged stretch are added as bytes: a writer would first cut back
    // what follows its newest intact record.
    std::string after = forgedTrailers(count, length);
    for (int n : {3, 4, 5}) format::appendRecord(numbered(n), after);
    std::ofstream(dataFile_, std::ios::binary | std::ios::app) << after;
    const std::uint64_t before = bytesReadSoFar();
    EXPECT_EQ(read(), numberedMessages(6));
    return bytesReadSoFar() - before;
  };
  const std::uint64_t shorter = bytesReadFor(4000);
  const std::uint64_t longer = bytesReadFor(8000);
  ASSERT_GT(shorter, 4000 * format::kRecordTrailerSize) << "the stretch is read at least once";
  EXPECT_LT(longer, 3 * shorter) << "read " << shorter << " then " << longer << " bytes";
}

TEST_F(StoreReaderTest, RecordsLargerThanAReadWindowAreReadAndSkippedWhole) {
  std::vector<Message> messages;
  for (int n = 0; n < 6; ++n) {
    messages.push_back({{"N", std::to_string(n)}, {"Blob", std::string(150000 + n, 'a' + n)}});
  }
  append(messages);
  std::string damaged = readWholeFile(dataFile_);
  damaged[recordStarts(messages)[3] + 90000] ^= 1;
  writeAll(dataFile_, damaged);
  EXPECT_EQ(read(), without(messages, 3));
}

// Random messages (some holding the record magic), random damage: every record that no
// damage touched comes back, in order, and nothing else does.
TEST_F(StoreReaderTest, RandomDamageNeverHidesAnUntouchedRecord) {
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Message> messages;
    for (int n = 0; n < 30; ++n) {
      std::string value(random() % 200, '\0');
      for (char& c : value) c = static_cast<char>(1 + random() % 255);
      if (random() % 4 == 0) value.insert(value.size() / 2, format::kRecordMagic);
      messages.push_back({{"N", std::to_string(n)}, {"Value", value}});
    }
    std::filesystem::remove_all(directory_);
    append(messages);
    std::string bytes = readWholeFile(dataFile_);
    const std::vector<std::size_t> starts = recordStarts(messages);
    std::vector<bool> touched(messages.size(), false);
    const auto recordAt = [&](std::size_t at) {
      return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), at) -
                                      starts.begin() - 1);
    };
    for (int hits = 1 + static_cast<int>(random() % 4); hits > 0; --hits) {
      const std::size_t at =
          format::kFileHeaderSize + random() % (bytes.size() - format::kFileHeaderSize);
      bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
      touched[recordAt(at)] = true;
    }
    if (random() % 3 == 0) {
      const std::size_t cut = 1 + random() % 300;
      for (std::size_t at = bytes.size() - cut; at < bytes.size(); ++at)
        touched[recordAt(at)] = true;
      bytes.resize(bytes.size() - cut);
    }
    writeAll(dataFile_, bytes);
    std::vector<Message> expected;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      if (!touched[i]) expected.push_back(messages[i]);
    }
    ASSERT_EQ(read(), expected);
  }
}

}  // namespace
}  // namespace vek
