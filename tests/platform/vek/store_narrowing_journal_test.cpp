// Narrowing a journal search: PRIORITY bounds through the journal's matches, a time window
// found by each file's time index (files outside it are never opened), and the boots of the
// journal with the messages of one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vek/boot_choice.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/vek_handle.h"
#include "platform/vek/vek_testing.h"
#include "tests/support/journal_files.h"
#include "tests/support/numbered_messages.h"
#include "tests/support/store_contents.h"
#include "tests/support/temp_dir.h"

namespace vek {
namespace {

using qztest::JournalEntry;
using qztest::keptNumbers;
using qztest::numbersOf;
using qztest::queryOf;
using Term = qztest::QueryTerm;

// Writes real journal files of numbered entries, searches them through the store and compares the
// numbers that come back, newest first, with those the rule under test should keep. An entry's
// number n fixes its time, its PRIORITY and its boot, so each expected result can be computed from
// n. The fixture writes entries 0 to 299 into three files before each of its tests, and a test
// opens its own store on that directory. Queries use whole seconds, while the entries are stamped
// in microseconds.
constexpr std::uint64_t kSecond = 1'000'000;
constexpr std::int64_t kStartSeconds = 1797954397;  // 2026-12-22 15:46:37 UTC
constexpr std::uint64_t kStart = kStartSeconds * kSecond;

const char* const kBoots[] = {"11111111111111111111111111111111",
                              "22222222222222222222222222222222",
                              "33333333333333333333333333333333"};

// Entry n: one a second, half a second past it; PRIORITY n % 8, none on every tenth; a new
// boot at entries 100 and 250.
JournalEntry numbered(int n) {
  // The half second tells whole-second bounds from exact ones. Entry 139 is stamped 139.5 seconds
  // after the start, and an upper bound of second(139) must still include it, so the bound reaches
  // to the end of its second.
  JournalEntry entry{kStart + static_cast<std::uint64_t>(n) * kSecond + kSecond / 2,
                     {{"MESSAGE", "message " + std::to_string(n)}, {"N", std::to_string(n)}}};
  // Entries 9, 19, 29 and so on have no PRIORITY, which lets the tests see that a bound on Level
  // drops such entries, even the bound of 7 that admits all the levels used here.
  if (n % 10 != 9) entry.fields.emplace_back("PRIORITY", std::to_string(n % 8));
  return entry;
}

// Writes entries first to first + count - 1 as the journal file `path`, each of its boot.
std::string writeNumbered(const std::string& path, int first, int count) {
  std::vector<JournalEntry> entries;
  std::vector<qztest::JournalClock> clocks;
  for (int n = first; n < first + count; ++n) {
    entries.push_back(numbered(n));
    // The clock is n + 1 seconds, so entry 0 does not start at zero. The boots change inside the
    // run: 99 is in the first, 100 and 249 in the second, 250 in the third. The second boot
    // therefore spans two of the fixture's files.
    clocks.push_back({static_cast<std::uint64_t>(n + 1) * kSecond, kBoots[n < 100   ? 0
                                                                          : n < 250 ? 1
                                                                                    : 2]});
  }
  return qztest::writeJournal(path, entries, clocks);
}

std::string second(int n) { return std::to_string(kStartSeconds + n); }

// Three files of 100 entries each, one after the other in time (as the journal rotates).
class JournalNarrowingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
    for (int file = 0; file < 3; ++file) {
      // writeNumbered returns an empty string on success, so a failure shows its text in the
      // assertion. File 1, for example, holds entries 100 to 199.
      ASSERT_EQ(
          writeNumbered(directory_ + "/part" + std::to_string(file) + ".journal", file * 100, 100),
          "");
    }
  }

  Handle open() { return qztest::openJournalFiles(directory_); }

  // Must stay declared before directory_, whose initializer calls it: members are initialized in
  // the order of their declaration.
  qztest::TempDir temp_;
  std::string directory_ = temp_.makeDirectory("journal");
};

TEST_F(JournalNarrowingTest, BoundsOnLevelKeepThePrioritiesWithinThem) {
  struct Case {
    std::vector<Term> terms;
    bool (*keep)(int);
  };
  // Level is the query's name for the journal's PRIORITY. The last case shows that terms on
  // different keys must all hold: entry 16 has priority 0, within the bound of 3, and is the one
  // entry with that N.
  const Case cases[] = {
      {{{"Level", VEK_OP_AT_MOST, "3"}}, [](int n) { return n % 10 != 9 && n % 8 <= 3; }},
      {{{"Level", VEK_OP_AT_MOST, "0"}}, [](int n) { return n % 10 != 9 && n % 8 == 0; }},
      {{{"Level", VEK_OP_AT_LEAST, "5"}}, [](int n) { return n % 10 != 9 && n % 8 >= 5; }},
      {{{"Level", VEK_OP_AT_MOST, "7"}}, [](int n) { return n % 10 != 9; }},
      {{{"Level", VEK_OP_AT_MOST, "3"}, {"N", VEK_OP_EQUAL, "16"}}, [](int n) { return n == 16; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terms.front().value);
    Handle store = open();
    const Handle query = queryOf(c.terms);
    EXPECT_EQ(numbersOf(qztest::messagesOf(store.get(), query.get(), 7)),
              keptNumbers(299, 0, c.keep));
  }
}

TEST_F(JournalNarrowingTest, ATimeWindowGivesExactlyItsEntriesInEveryBatchSize) {
  struct Case {
    std::optional<int> since, until;
    int newest, oldest;
  };
  // Both bounds are inclusive, as 150 to 150 gives entry 150. Where nothing should match, newest
  // is -1 and oldest 0, an empty range for keptNumbers.
  const Case cases[] = {
      {120, 180, 180, 120},  // within one file
      {95, 205, 205, 95},    // across all three
      {290, std::nullopt, 299, 290},
      {std::nullopt, 3, 3, 0},
      {150, 150, 150, 150},
      {-50, 400, 299, 0},
      {400, std::nullopt, -1, 0},
      {std::nullopt, -1, -1, 0},
  };
  for (const Case& c : cases) {
    // A batch of 1 resumes the search after each entry, 7 makes batches straddle the file borders,
    // and 500 exceeds the 300 entries there are.
    for (std::uint64_t batch : {1, 7, 500}) {
      SCOPED_TRACE(std::to_string(c.newest) + " to " + std::to_string(c.oldest) + ", batch " +
                   std::to_string(batch));
      std::vector<Term> terms;
      if (c.since) terms.push_back({"Time", VEK_OP_AT_LEAST, second(*c.since)});
      if (c.until) terms.push_back({"Time", VEK_OP_AT_MOST, second(*c.until)});
      Handle store = open();
      const Handle query = queryOf(terms);
      EXPECT_EQ(numbersOf(qztest::messagesOf(store.get(), query.get(), batch)),
                keptNumbers(c.newest, c.oldest, [](int) { return true; }));
    }
  }
}

TEST_F(JournalNarrowingTest, AWindowInTheMiddleFileEndsItsWalkThereAndNeverOpensTheOlderFile) {
  Handle store = open();
  const Handle query = queryOf({{"Time", VEK_OP_AT_LEAST, second(130)},
                                {"Time", VEK_OP_AT_MOST, second(139)},
                                {"Level", VEK_OP_AT_MOST, "7"}});
  // Counted from after open(), so files opened while opening the store are not charged to the
  // search.
  const std::uint64_t opensBefore = testing::journalFileOpenCount();
  std::uint64_t resume = VEK_START_NEWEST;
  // The start goes in by value, and the place to go on from comes back through the pointer. The
  // window holds ten entries but 139 has no PRIORITY, so nine match and a batch of 10 cannot fill
  // up: the search has to notice the window's end by itself.
  Handle response(vek_match(store.get(), query.get(), &resume, resume, 10, 0, -1));
  ASSERT_TRUE(response);
  std::vector<int> numbers;
  while (vek_object* message = vek_next(response.get())) {
    numbers.push_back(std::stoi(vek_get(message, "N")));
  }
  EXPECT_EQ(numbers, keptNumbers(139, 130, [](int n) { return n % 10 != 9; }));
  // The window is done: no older file is ever opened for it.
  EXPECT_FALSE(Handle(vek_match(store.get(), query.get(), &resume, resume, 10, 0, -1)));
  EXPECT_EQ(resume, 0u);
  EXPECT_LE(testing::journalFileOpenCount() - opensBefore, 2u)
      << "the newest file is looked at for its place, the middle one walked, the oldest never";
}

TEST_F(JournalNarrowingTest, BootsComeOldestFirstWithTheirSpansAndATermSelectsOne) {
  // A fourth file whose boot also stands in another file: its span takes both.
  ASSERT_EQ(writeNumbered(directory_ + "/later.journal", 300, 20), "");
  Handle store = open();
  const qz::Result<std::vector<Boot>> boots = bootsOf(store.get());
  ASSERT_TRUE(boots) << boots.error();
  ASSERT_EQ(boots->size(), 3u);
  // Offsets in seconds from the start. The third boot runs from 250 in part2.journal to 319 in
  // later.journal, so its last time comes from a different file than its first.
  const std::int64_t firsts[] = {0, 100, 250};
  const std::int64_t lasts[] = {99, 249, 319};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*boots)[i].id, kBoots[i]);
    // Boot times are whole seconds: the half second in the entries' stamps is dropped, not rounded
    // up.
    EXPECT_EQ((*boots)[i].firstTime, kStartSeconds + firsts[i]);
    EXPECT_EQ((*boots)[i].lastTime, kStartSeconds + lasts[i]);
  }
  // "-1" counts back from the newest boot, so it names the middle one of three, with entries 100
  // to 249.
  const qz::Result<Boot> previous = chooseBoot(*boots, "-1");
  ASSERT_TRUE(previous) << previous.error();
  const Handle query = queryOf({{"_BOOT_ID", VEK_OP_EQUAL, previous->id}});
  EXPECT_EQ(numbersOf(qztest::messagesOf(store.get(), query.get(), 7)),
            keptNumbers(249, 100, [](int) { return true; }));
  EXPECT_EQ(takeReadProblems(store.get()), "");
}

TEST(JournalBootsTest, AJournalWithoutFilesHasNoBootsButKeepsThem) {
  qztest::TempDir temp;
  const qz::Result<Handle> store = openJournalDirectory(temp.makeDirectory("empty"));
  ASSERT_TRUE(store) << store.error();
  const qz::Result<std::vector<Boot>> boots = bootsOf(store->get());
  // No boots is a successful, empty answer here, unlike the error a native store gives because it
  // keeps none.
  ASSERT_TRUE(boots) << boots.error();
  EXPECT_TRUE(boots->empty());
}

}  // namespace
}  // namespace vek
