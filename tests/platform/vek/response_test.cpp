// A response reads its messages one at a time: what it gives, in which order, over short
// records that share a read and long ones read on their own; how long a message lives
// (until the next step, or while a share of it is held, from any thread); and the packing
// of a message into the bytes it was read into.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/vek/store_format.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek.h"
#include "platform/vek/vek_handle.h"
#include "platform/vek/vek_objects.h"
#include "platform/vek/vek_testing.h"
#include "tests/support/store_contents.h"
#include "tests/support/temp_dir.h"

namespace vek {
namespace {

using qztest::fieldsOf;
using qztest::oldestFirst;
using qztest::storeMessages;

// A message whose text is `size` bytes, told apart by `n`.
Message sized(int n, std::size_t size) {
  std::string text(size, static_cast<char>('a' + n % 26));
  text.replace(0, std::min(size, std::to_string(n).size()), std::to_string(n));
  return {{"N", std::to_string(n)}, {"Message", std::move(text)}, {"Empty", ""}};
}

class ResponseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    liveAtStart_ = testing::liveObjectCount();
    messagesAtStart_ = testing::liveMessageCount();
  }
  void TearDown() override {
    EXPECT_EQ(testing::liveObjectCount(), liveAtStart_) << "retains and releases must balance";
    EXPECT_EQ(testing::liveMessageCount(), messagesAtStart_) << "every message went";
  }

  std::string storeWith(const std::vector<Message>& messages, const std::string& name = "store") {
    const std::string directory = temp_.pathOf(name);
    const qz::Status appended = appendMessages(directory, messages);
    EXPECT_TRUE(appended) << appended.error();
    return directory;
  }

  qztest::TempDir temp_;
  std::int64_t liveAtStart_ = 0;
  std::int64_t messagesAtStart_ = 0;
};

TEST_F(ResponseTest, EveryMessageComesBackInOrderWhateverTheMixOfLengthsAndBatches) {
  constexpr std::size_t kLong = std::size_t{200} << 10;  // beyond one read of short records
  // Short records alternate with long ones and with the middling ones between 4 and 64 KiB.
  const std::vector<std::vector<std::size_t>> mixes = {
      {10, 20, 30, 40, 50},
      {kLong, kLong, kLong},
      {10, kLong, 10, 10, kLong, 10, 5000, 10},
      {kLong, 64 << 10, (64 << 10) - 40, 1, kLong + 1, 7},
      // More short records than a response keeps from its search: the rest are read again.
      std::vector<std::size_t>(400, 3900),
  };
  for (std::size_t mix = 0; mix < mixes.size(); ++mix) {
    const std::vector<std::size_t>& sizes = mixes[mix];
    std::vector<Message> messages;
    for (std::size_t n = 0; n < sizes.size(); ++n) {
      messages.push_back(sized(static_cast<int>(n), sizes[n]));
    }
    const std::string directory = storeWith(messages, "store-" + std::to_string(mix));
    for (std::uint64_t batch : {1, 2, 500}) {
      EXPECT_EQ(oldestFirst(storeMessages(directory, nullptr, batch)), messages)
          << sizes.size() << " messages, batches of " << batch;
    }
  }
}

TEST_F(ResponseTest, AResponseHoldsOneMessageAtATimeAndARetainedOneUntilItsShareGoes) {
  constexpr std::size_t kLong = std::size_t{1} << 20;
  const std::vector<Message> messages = {sized(0, 10), sized(1, kLong), sized(2, 10),
                                         sized(3, kLong), sized(4, 10)};
  Handle store(vek_open_path(storeWith(messages).c_str(), 0));
  ASSERT_TRUE(store);
  std::uint64_t resume = 0;
  vek_object* response = vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 10, 0, -1);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(testing::liveMessageCount(), messagesAtStart_) << "nothing read before a step";

  std::vector<vek_object*> retained;
  for (int n = 4; n >= 0; --n) {
    vek_object* message = vek_next(response);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(fieldsOf(message), messages[n]);
    EXPECT_EQ(testing::liveMessageCount(),
              messagesAtStart_ + 1 + static_cast<std::int64_t>(retained.size()));
    if (n == 3 || n == 1) retained.push_back(vek_retain(message));
  }
  EXPECT_EQ(vek_next(response), nullptr);
  EXPECT_EQ(testing::liveMessageCount(), messagesAtStart_ + 2) << "the retained two";

  // Two shares of one message: it goes with the second.
  vek_retain(retained[0]);
  vek_release(response);
  vek_release(retained[0]);
  EXPECT_EQ(fieldsOf(retained[0]), messages[3]);
  EXPECT_EQ(fieldsOf(retained[1]), messages[1]);
  vek_release(retained[0]);
  EXPECT_EQ(testing::liveMessageCount(), messagesAtStart_ + 1);
  EXPECT_EQ(fieldsOf(retained[1]), messages[1]);
  vek_release(retained[1]);
}

TEST_F(ResponseTest, SharesOfMessagesGoBackFromAnotherThreadWhileTheResponseIsRead) {
  std::vector<Message> messages;
  for (int n = 0; n < 200; ++n) messages.push_back(sized(n, 100));
  Handle store(vek_open_path(storeWith(messages).c_str(), 0));
  std::uint64_t resume = 0;
  Handle response(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 500, 0, -1));
  ASSERT_TRUE(response);
  std::vector<vek_object*> shares;
  int stepped = 0;
  {
    std::thread releaser;
    while (vek_object* message = vek_next(response.get())) {
      EXPECT_EQ(fieldsOf(message), messages[199 - stepped]);
      shares.push_back(vek_retain(message));
      ++stepped;
      if (stepped % 50 == 0) {
        if (releaser.joinable()) releaser.join();
        releaser = std::thread([taken = std::move(shares)] {
          for (vek_object* share : taken) vek_release(share);
        });
        shares.clear();
      }
    }
    if (releaser.joinable()) releaser.join();
  }
  EXPECT_EQ(stepped, 200);
  for (vek_object* share : shares) vek_release(share);
}

TEST(PackFieldsInPlaceTest, PacksARecordWhereItLiesAndCopiesFieldsThatCannotBe) {
  const std::vector<Message> messages = {
      {},
      {{"", ""}},
      {{"K", "value"}, {"K", ""}, {"Long", std::string(5000, 'x')}},
  };
  for (const Message& message : messages) {
    std::string record;
    format::appendRecord(message, record);
    std::vector<format::FieldView> fields;
    ASSERT_TRUE(format::decodeRecord(record, fields));
    PackedMessage copied;
    packFields(fields, copied);
    PackedMessage packed;
    packFieldsInPlace(fields, std::move(record), packed);
    EXPECT_EQ(packed.bytes, copied.bytes);
    EXPECT_EQ(packed.offsets, copied.offsets);
  }

  // Fields that lie elsewhere, out of order, or where packing would overtake them: each
  // case as (offset, length) pairs of key and value in "abcdefgh", offset -1 for a part in
  // another buffer.
  using Part = std::pair<int, std::size_t>;
  const std::vector<std::vector<std::pair<Part, Part>>> unpackable = {
      {{{-1, 3}, {-1, 5}}},
      {{{4, 2}, {1, 2}}},
      {{{0, 2}, {2, 2}}},
      {{{1, 1}, {2, 1}}, {{3, 1}, {4, 1}}},
  };
  const std::string elsewhere = "key-value";
  for (const auto& pairs : unpackable) {
    std::string bytes = "abcdefgh";
    auto view = [&](Part part) {
      const std::string_view in = part.first < 0 ? std::string_view(elsewhere) : bytes;
      return in.substr(part.first < 0 ? 0 : static_cast<std::size_t>(part.first), part.second);
    };
    std::vector<format::FieldView> fields;
    for (const auto& [key, value] : pairs) fields.push_back({view(key), view(value)});
    PackedMessage copied;
    packFields(fields, copied);
    PackedMessage packed;
    packFieldsInPlace(fields, std::move(bytes), packed);
    EXPECT_EQ(packed.bytes, copied.bytes);
    EXPECT_EQ(packed.offsets, copied.offsets);
  }
}

}  // namespace
}  // namespace vek
