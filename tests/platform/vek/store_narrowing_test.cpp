// Narrowing a native store's search by level and by a time window (a seek by bisection of
// the data file), bounds as query terms, and naming a boot among a store's boots.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "base/options/boot_choice_form.h"
#include "platform/vek/boot_choice.h"
#include "platform/vek/native_time_seek.h"
#include "platform/vek/vek_handle.h"
#include "platform/vek/vek_testing.h"
#include "tests/support/numbered_messages.h"
#include "tests/support/store_contents.h"
#include "tests/support/temp_dir.h"

namespace vek {
namespace {

using qztest::keptNumbers;
using qztest::numbersOf;
using qztest::queryOf;
using Bound = qztest::QueryTerm;

// Fills a native store with numbered messages, searches it with level and time bounds, and
// compares the numbers returned, newest first, with those computed from the same rule. The fixture
// appends 1000 messages in one go, and a message's number fixes its Time and Level. Further tests
// take the pieces separately: the bisection directly on the data file, the parsing of bounds when
// a query is built, and the choice of a boot from a list made by hand.
constexpr std::int64_t kStart = 1797954397;  // 2026-12-22 15:46:37 UTC

// Message n: one a second from kStart, its level n % 8; every tenth without a Level.
Message numbered(int n) {
  Message message{{"Message", "message " + std::to_string(n)},
                  {"Sender", "cron"},
                  {"Time", std::to_string(kStart + n)},
                  {"N", std::to_string(n)}};
  // Messages 9, 19, 29 and so on lack a Level, so a test can tell "no level" from a low or a high
  // one.
  if (n % 10 != 9) message.emplace_back("Level", std::to_string(n % 8));
  return message;
}

class NativeNarrowingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<Message> messages;
    for (int n = 0; n < kCount; ++n) messages.push_back(numbered(n));
    ASSERT_TRUE(appendMessages(directory_, messages));
  }

  static constexpr int kCount = 1000;
  // directory_ is initialized from temp_, so temp_ has to be declared first.
  qztest::TempDir temp_;
  std::string directory_ = temp_.path() + "/store";
};

TEST_F(NativeNarrowingTest, BoundsOnLevelKeepTheLevelsWithinThemAndNotTheMessagesWithout) {
  struct Case {
    std::vector<Bound> bounds;
    bool (*keep)(int);
  };
  // Two bounds on one key combine: at least 2 and at most 2 leaves exactly level 2. At most -1 is
  // a valid bound that no level here meets, and it shows that a missing Level is not taken for
  // some low number.
  const Case cases[] = {
      {{{"Level", VEK_OP_AT_MOST, "3"}}, [](int n) { return n % 10 != 9 && n % 8 <= 3; }},
      {{{"Level", VEK_OP_AT_LEAST, "6"}}, [](int n) { return n % 10 != 9 && n % 8 >= 6; }},
      {{{"Level", VEK_OP_AT_LEAST, "2"}, {"Level", VEK_OP_AT_MOST, "2"}},
       [](int n) { return n % 10 != 9 && n % 8 == 2; }},
      {{{"Level", VEK_OP_AT_MOST, "-1"}}, [](int) { return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bounds.front().value);
    const Handle query = queryOf(c.bounds);
    EXPECT_EQ(numbersOf(qztest::storeMessages(directory_, query.get(), 7)),
              keptNumbers(kCount - 1, 0, c.keep));
  }
}

TEST_F(NativeNarrowingTest, ATimeWindowGivesExactlyItsMessagesInEveryBatchSize) {
  struct Case {
    std::optional<std::int64_t> since, until;
    int newest, oldest;  // the numbers expected, newest first; newest < oldest for none
  };
  // Bounds are inclusive, so 500 to 500 gives one message. Windows wholly before or after the
  // messages, and the one whose start is later than its end, give nothing and no error.
  const Case cases[] = {
      {kStart + 200, kStart + 260, 260, 200}, {kStart + 990, std::nullopt, 999, 990},
      {std::nullopt, kStart + 4, 4, 0},       {kStart + 500, kStart + 500, 500, 500},
      {kStart - 100, kStart + 2000, 999, 0},  {kStart + 2000, std::nullopt, -1, 0},
      {std::nullopt, kStart - 1, -1, 0},      {kStart + 300, kStart + 200, -1, 0},
  };
  for (const Case& c : cases) {
    // Small batches make the search stop and resume inside the window, 61 times over for 200 to
    // 260 with a batch of 1. A batch of 500 holds most windows whole, but the one around all 1000
    // messages still needs more than one.
    for (std::uint64_t batch : {1, 7, 500}) {
      SCOPED_TRACE(std::to_string(c.newest) + " to " + std::to_string(c.oldest) + ", batch " +
                   std::to_string(batch));
      std::vector<Bound> bounds;
      if (c.since) bounds.push_back({"Time", VEK_OP_AT_LEAST, std::to_string(*c.since)});
      if (c.until) bounds.push_back({"Time", VEK_OP_AT_MOST, std::to_string(*c.until)});
      const Handle query = queryOf(bounds);
      EXPECT_EQ(numbersOf(qztest::storeMessages(directory_, query.get(), batch)),
                keptNumbers(c.newest, c.oldest, [](int) { return true; }));
    }
  }
}

TEST_F(NativeNarrowingTest, AWindowEndsItsSearchWhereTheWindowBeginsWithoutReadingOn) {
  // The walk from the window's newest message to its oldest takes one search per batch and
  // stops at the window's start: no search goes on into the older messages.
  const Handle query = queryOf({{"Time", VEK_OP_AT_LEAST, std::to_string(kStart + 900)},
                                {"Time", VEK_OP_AT_MOST, std::to_string(kStart + 949)}});
  Handle store(vek_open_path(directory_.c_str(), 0));
  std::uint64_t resume = VEK_START_NEWEST;
  // The limit of 50 equals the number of messages from 900 to 949. The batch is full before an
  // older message has to be looked at, which leaves it to the next call to find that the window is
  // over.
  Handle response(vek_match(store.get(), query.get(), &resume, resume, 50, 0, -1));
  ASSERT_TRUE(response);
  int count = 0;
  while (vek_next(response.get()) != nullptr) ++count;
  EXPECT_EQ(count, 50);
  // Where the window began, nothing older remains to match: the start of the records.
  Handle more(vek_match(store.get(), query.get(), &resume, resume, 50, 0, -1));
  EXPECT_FALSE(more);
  // 16 is the offset just past the file header. The position moves there at once, although 900
  // older records lie between it and the window.
  EXPECT_EQ(resume, 16u);
}

TEST_F(NativeNarrowingTest, TheBisectionFindsTheLastRecordOfATimeAndPassesRecordsWithoutOne) {
  // Records without a time among the timed ones, and one at the very end.
  ASSERT_TRUE(appendMessages(directory_, {{{"Message", "untimed"}}, {{"Message", "untimed"}}}));
  const std::string file = directory_ + "/messages";
  // endOfTimesUpTo works on a bare descriptor and a size, so the test opens the data file itself
  // instead of going through a store handle.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat status {};
  ASSERT_EQ(fstat(fd, &status), 0);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // The ends found for successive times grow by one record each; before the first, the
  // header's end; after the last, the last timed record's end.
  EXPECT_EQ(endOfTimesUpTo(fd, size, kStart - 1), 16u);
  // Starting from the header's end makes the first round require that the time of message 0 yields
  // at least one record.
  std::uint64_t previous = 16;
  for (int n : {0, 1, 2, 500, 998, 999}) {
    SCOPED_TRACE(n);
    const std::uint64_t end = endOfTimesUpTo(fd, size, kStart + n);
    EXPECT_GT(end, previous);
    previous = end;
  }
  // A time later than all the records must give the end of message 999 and not the file's size,
  // since the two untimed records lie after it.
  EXPECT_EQ(endOfTimesUpTo(fd, size, kStart + 5000), previous);
  EXPECT_EQ(endOfTimesUpTo(fd, size, kStart + 999), previous);
  close(fd);
}

TEST(QueryBoundTest, ABoundIsAWholeDecimalNumberOrRefused) {
  Handle query(vek_new(VEK_KIND_QUERY));
  // A minus sign and leading zeros are allowed, and 18 digits is the longest number tried here
  // that is accepted.
  for (const char* good : {"0", "7", "-3", "007", "123456789012345678"}) {
    SCOPED_TRACE(good);
    EXPECT_EQ(vek_set_query(query.get(), "Level", good, VEK_OP_AT_MOST), 0);
    EXPECT_EQ(vek_set_query(query.get(), "Level", good, VEK_OP_AT_LEAST), 0);
  }
  // The last entry has 19 digits. It would still fit a signed 64-bit integer, so the limit is on
  // the digits and not on overflow.
  for (const char* bad : {"", "-", "+3", "1.5", "12a", " 4", "1234567890123456789"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(vek_set_query(query.get(), "Level", bad, VEK_OP_AT_MOST), -1);
  }
  // The bound "3" is valid, so the refusal is due to the operator value 4.
  EXPECT_EQ(vek_set_query(query.get(), "Level", "3", 4), -1);
  Handle list(vek_new(VEK_KIND_QUERY_LIST));
  // A query list takes no terms itself, even with a key, bound and operator that a query accepts.
  EXPECT_EQ(vek_set_query(list.get(), "Level", "3", VEK_OP_AT_MOST), -1);
}

TEST_F(NativeNarrowingTest, AValueThatIsNoWholeNumberFailsABound) {
  const std::string other = temp_.path() + "/other";
  ASSERT_TRUE(appendMessages(other, {{{"Level", "3"}, {"N", "1"}},
                                     {{"Level", "three"}, {"N", "2"}},
                                     {{"Level", ""}, {"N", "3"}},
                                     {{"Level", "2x"}, {"N", "4"}},
                                     {{"Level", "-2"}, {"N", "5"}}}));
  // The whole value has to be a number: "2x" is not read as 2, nor the empty value as 0, though
  // both would then pass. "-2" is a number and passes, so messages 5 and 1 remain.
  const Handle query = queryOf({{"Level", VEK_OP_AT_MOST, "3"}});
  EXPECT_EQ(numbersOf(qztest::storeMessages(other, query.get())), (std::vector<int>{5, 1}));
}

TEST_F(NativeNarrowingTest, TheNativeStoreKeepsNoBoots) {
  Handle store(vek_open_path(directory_.c_str(), 0));
  EXPECT_EQ(vek_boots(store.get()), nullptr);
  const qz::Result<std::vector<Boot>> boots = bootsOf(store.get());
  // bootsOf turns the null from vek_boots into an error with a text, so a caller can tell "keeps
  // no boots" from an empty list.
  ASSERT_FALSE(boots);
  EXPECT_EQ(boots.error(), "this store keeps no boots (only the journal does)");
  Handle query(vek_new(VEK_KIND_QUERY));
  EXPECT_EQ(vek_boots(query.get()), nullptr);
  EXPECT_EQ(vek_boots(nullptr), nullptr);
}

TEST(BootChoiceTest, ABootIsNamedByItsPlaceFromEitherEndOrByItsId) {
  const std::vector<Boot> boots = {{"00000000000000000000000000000001", 10, 20},
                                   {"00000000000000000000000000000002", 30, 40},
                                   {"0000000000000000000000000000abcd", 50, 60}};
  struct Case {
    const char* choice;
    const char* id;  // NULL: none, with `error`
    const char* error;
  };
  // Zero and negative choices count back from the newest boot, positive ones forward from the
  // oldest, starting at 1. With three boots "-2" and "1" name the same one, and "-3" and "4" are
  // the first to fall outside. An ID may be written with dashes and capitals.
  const Case cases[] = {
      {"0", "0000000000000000000000000000abcd", ""},
      {"-0", "0000000000000000000000000000abcd", ""},
      {"-1", "00000000000000000000000000000002", ""},
      {"-2", "00000000000000000000000000000001", ""},
      {"-3", nullptr, "no boot -3: the store holds 3 boots"},
      {"1", "00000000000000000000000000000001", ""},
      {"3", "0000000000000000000000000000abcd", ""},
      {"4", nullptr, "no boot 4: the store holds 3 boots"},
      {"00000000-0000-0000-0000-00000000ABCD", "0000000000000000000000000000abcd", ""},
      {"0000000000000000000000000000ffff", nullptr,
       "no boot 0000000000000000000000000000ffff in the store"},
      {"latest", nullptr, "a boot is 0, -N, N or an ID of 32 hex digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    const qz::Result<Boot> boot = chooseBoot(boots, c.choice);
    if (c.id == nullptr) {
      EXPECT_FALSE(boot);
      // error() is asked for only when there is no boot, so an unexpected success fails the
      // comparison with an empty string.
      EXPECT_EQ(boot ? std::string() : boot.error(), c.error);
    } else {
      ASSERT_TRUE(boot) << boot.error();
      EXPECT_EQ(boot->id, c.id);
    }
    // isBootChoice judges the form without knowing the boots. "-3", "4" and the unknown ID pass it
    // although chooseBoot finds nothing for them; "latest" is the one case here that fails both.
    EXPECT_EQ(qz::cli::isBootChoice(c.choice),
              std::string(c.error) != "a boot is 0, -N, N or an ID of 32 hex digits");
  }
  // With no boots even "0", the newest, is out of range and must give an error.
  const qz::Result<Boot> none = chooseBoot({}, "0");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no boot 0: the store holds 0 boots");
}

}  // namespace
}  // namespace vek
