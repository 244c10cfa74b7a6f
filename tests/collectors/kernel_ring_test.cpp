// Kernel records as dmesg lines: time since boot from the header, properties left out, the
// oldest lines dropped behind "..." past the limit, and records of another form kept whole;
// narrowed by level, wall-clock window and boot, with the facts of what was kept.
#include "collectors/kernel_ring.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/test_system.h"

namespace logs {
namespace {

// Each record is a comma-separated header, a semicolon and the message. The third field is
// microseconds since boot, printed as seconds padded to five places before the point: 1234567
// becomes "[    1.234567]", and a longer uptime widens the bracket instead of losing digits. A
// line starting with a space belongs to the record above and gives no output.
TEST(KernelRingTest, RecordsBecomeLinesOldestFirst) {
  struct Case {
    const char* what;
    std::string records;
    // Counts whole lines only. With 30, the 17 characters of the "cc" line fit, but the 25 of the
    // "b" line and a newline would make 43, so both older lines give way to the marker.
    std::uint64_t maxSize;
    Text text;
    // Microseconds of the newest record with a readable time. Zero is a real time, so a text
    // without any time needs nullopt.
    std::optional<std::uint64_t> newest;
  };
  const Case cases[] = {
      {"two records and a property", "6,1,0,-;first\n SUBSYSTEM=cpu\n4,2,1234567,c;second\n", 1000,
       u"[    0.000000] first\n[    1.234567] second", 1234567},
      {"more fields in the header", "6,9,99000000,-,caller=T1;late\n", 1000, u"[   99.000000] late",
       99000000},
      {"a long uptime", "6,9,123456789000000,-;old machine\n", 1000,
       u"[123456789.000000] old machine", 123456789000000},
      {"no header", "just text\n6,1,5,-;x\n", 1000, u"just text\n[    0.000005] x", 5},
      {"a time that is no number", "6,1,abc,-;x\n", 1000, u"6,1,abc,-;x", std::nullopt},
      {"the oldest go past the limit", "6,1,0,-;aaaaaaaaaa\n6,2,0,-;bbbbbbbbbb\n6,3,0,-;cc\n", 30,
       u"...\n[    0.000000] cc", 0},
      {"bytes that are not UTF-8 by the code page", "6,1,0,-;caf\xE9\n", 1000,
       u"[    0.000000] caf\u00C8", 0},  // 0xE9 is U+00C8 in the code page
      {"nothing", "", 1000, u"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop so that a value from the case before cannot pass for this one's.
    std::optional<std::uint64_t> newest;
    EXPECT_EQ(kernelRingText(c.records, c.maxSize, &newest), c.text);
    EXPECT_EQ(newest, c.newest);
  }
}

constexpr std::int64_t kBoot = 1797900000;  // btime of the fixture's /proc/stat

// Levels 6, 3, 3 (of facility 1), 4 (of facility 1), 0, then three records whose header
// cannot be read all or in part, and a late info one; their seconds since boot are 0, 1, 2,
// 60, 61, -, 62 (a priority that is no number), -, 120.
constexpr std::string_view kMixedRecords =
    "6,1,0,-;boot info\n"
    " SUBSYSTEM=cpu\n"
    "3,2,1500000,-;disk error\n"
    "11,3,2000000,-;facility one error\n"
    "12,4,60000000,-;user warning\n"
    "0,5,61000000,-;emergency\n"
    "no header at all\n"
    "x,6,62000000,-;odd priority\n"
    "2,7,abc,-;no time\n"
    "14,8,120000000,-;late info\n";

// Whole seconds only: the record at 1500000 microseconds is expected as at(1), its fraction
// dropped.
qz::Date at(std::int64_t secondsAfterBoot) {
  return qz::Date{static_cast<double>(kBoot + secondsAfterBoot)};
}

// An argument left out sets no restriction. The window is in wall-clock seconds since the epoch,
// not seconds since boot, hence the kBoot sums in the cases.
StoreNarrowing narrowing(std::optional<int> priority, std::optional<std::int64_t> since = {},
                         std::optional<std::int64_t> until = {},
                         std::optional<std::string> bootId = {}) {
  StoreNarrowing made;
  made.priority = priority;
  made.since = since;
  made.until = until;
  made.bootId = std::move(bootId);
  return made;
}

// The level is the low three bits of the priority field, the facility the bits above: 11 is 8 + 3,
// so level 3, and it passes a limit of 3 just as a plain 3 does.
TEST(KernelRingTest, ANarrowingTakesRecordsByLevelAndWallClockTimeAndTellsWhatItKept) {
  using Runs = std::vector<std::pair<int, std::uint64_t>>;
  struct Case {
    const char* what;
    StoreNarrowing narrowing;
    std::uint64_t maxSize;
    // Turns seconds since boot into wall-clock time. Without it a window has nothing to compare
    // and takes no record, while a narrowing by level still works and merely lacks dates.
    std::optional<std::int64_t> bootTime;
    Text text;
    // Records that matched the narrowing but fell to the size limit; those the narrowing itself
    // refused are not counted.
    std::uint64_t more;
    // These span the kept records, not all that matched: in the limit case the oldest is at(60),
    // though errors from 1.5 and 2 seconds matched too.
    std::optional<qz::Date> oldest, newest;
    // Neighbouring lines of one level as (level, count), in text order, with -1 for a line without
    // a readable level. The "..." marker is a line too and gets its own {-1, 1}.
    Runs runs;
  };
  // In the limit case the two kept lines take 27 and 24 characters, exactly 52 with the newline
  // between them; the marker comes on top of the limit. In the case at the end of the range,
  // adding 61 seconds to the largest int64 would overflow, so the sum has to stop at the maximum.
  const Case cases[] = {
      {"no narrowing: every record, as before",
       {},
       1000,
       kBoot,
       u"[    0.000000] boot info\n[    1.500000] disk error\n[    2.000000] facility one error\n"
       u"[   60.000000] user warning\n[   61.000000] emergency\nno header at all\n"
       u"[   62.000000] odd priority\n2,7,abc,-;no time\n[  120.000000] late info",
       0,
       at(0),
       at(120),
       {{6, 1}, {3, 2}, {4, 1}, {0, 1}, {-1, 3}, {6, 1}}},
      {"priority err: levels 0 to 3 of any facility, none without a level",
       narrowing(3),
       1000,
       kBoot,
       u"[    1.500000] disk error\n[    2.000000] facility one error\n[   61.000000] emergency",
       0,
       at(1),
       at(61),
       {{3, 2}, {0, 1}}},
      {"since and until, both ends included, none without a time",
       narrowing({}, kBoot + 2, kBoot + 61),
       1000,
       kBoot,
       u"[    2.000000] facility one error\n[   60.000000] user warning\n[   61.000000] emergency",
       0,
       at(2),
       at(61),
       {{3, 1}, {4, 1}, {0, 1}}},
      {"since alone takes a record of an unreadable priority",
       narrowing({}, kBoot + 62),
       1000,
       kBoot,
       u"[   62.000000] odd priority\n[  120.000000] late info",
       0,
       at(62),
       at(120),
       {{-1, 1}, {6, 1}}},
      {"the limit cuts the narrowed records and counts those it left out",
       narrowing(4),
       52,
       kBoot,
       u"...\n[   60.000000] user warning\n[   61.000000] emergency",
       2,
       at(60),
       at(61),
       {{-1, 1}, {4, 1}, {0, 1}}},
      {"a window without the boot time matches nothing",
       narrowing({}, {}, kBoot + 1000),
       1000,
       std::nullopt,
       u"",
       0,
       std::nullopt,
       std::nullopt,
       {}},
      {"a boot time at the end of the range: the times stop there",
       narrowing(0, 0),
       1000,
       std::numeric_limits<std::int64_t>::max(),
       u"[   61.000000] emergency",
       0,
       qz::Date{static_cast<double>(std::numeric_limits<std::int64_t>::max())},
       qz::Date{static_cast<double>(std::numeric_limits<std::int64_t>::max())},
       {{0, 1}}},
      {"no boot time: no dates, the records all the same",
       narrowing(0),
       1000,
       std::nullopt,
       u"[   61.000000] emergency",
       0,
       std::nullopt,
       std::nullopt,
       {{0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreItemFacts facts;
    facts.moreCounted = false;  // the reading must say so itself
    EXPECT_EQ(kernelRingText(kMixedRecords, c.maxSize, nullptr, {c.narrowing, c.bootTime, &facts}),
              c.text);
    // Lines are joined without a final newline, so there is one more line than newlines, except in
    // an empty text.
    const std::uint64_t lines =
        c.text.empty() ? 0 : 1 + std::count(c.text.begin(), c.text.end(), u'\n');
    // The marker stands for records left out, so it is no kept record.
    EXPECT_EQ(facts.kept, lines - (c.more > 0 ? 1 : 0));
    EXPECT_EQ(facts.more, c.more);
    EXPECT_TRUE(facts.moreCounted);
    EXPECT_EQ(facts.oldest, c.oldest);
    EXPECT_EQ(facts.newest, c.newest);
    EXPECT_EQ(facts.levelRuns, c.runs);
  }
}

class KernelRingItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_.root().writeFile("/dev/kmsg", kMixedRecords);
    // The btime has to equal kBoot, or the dates expected through at() no longer hold.
    test_.root().writeFile("/proc/stat", "cpu  1 2 3\nbtime 1797900000\n");
    // The kernel's form has hyphens and a newline; the narrowing gives the same ID as 32 plain hex
    // digits, so the two must be brought to one form before they are compared.
    test_.root().writeFile("/proc/sys/kernel/random/boot_id",
                           "4f1c2a3b-0000-4000-8000-00000000abcd\n");
  }
  qztest::TestSystem test_;
};

TEST_F(KernelRingItemTest, TheRingHoldsTheRunningBootOnly) {
  // Returns contents, kept count and date together so that whole results compare at once. "(none)"
  // tells a missing contents key from an empty text.
  const auto item = [&](const StoreNarrowing& narrowing, std::uint64_t maxSize = 1000) {
    StoreItemFacts facts;
    std::optional<LogItem> made = kernelRingItem(test_.system(), maxSize, narrowing, &facts);
    // Holds for the calls that match nothing as well: the item is still made, with empty contents
    // and no lastModified.
    EXPECT_TRUE(made.has_value());
    const qz::PropertyValue* contents = made ? made->find(u"contents") : nullptr;
    const qz::PropertyValue* date = made ? made->find(u"lastModified") : nullptr;
    return std::tuple(contents != nullptr ? *contents->text() : Text(u"(none)"), facts.kept,
                      date != nullptr ? std::optional(*date->date()) : std::nullopt);
  };
  const std::string running =
      "4f1c2a3b000040008000"
      "00000000abcd";
  const auto [all, allKept, allDate] = item({});
  // The fixture has ten lines, but the SUBSYSTEM property is part of the first record.
  EXPECT_EQ(allKept, 9U);
  EXPECT_EQ(allDate, at(120));
  EXPECT_EQ(item(narrowing({}, {}, {}, running)), std::tuple(all, allKept, allDate));
  const auto [errors, errorsKept, errorsDate] = item(narrowing(3, {}, {}, running));
  EXPECT_EQ(errorsKept, 3U);
  EXPECT_EQ(errorsDate, at(61)) << "the newest record taken dates the item";

  const std::tuple<Text, std::uint64_t, std::optional<qz::Date>> none(u"", 0, std::nullopt);
  EXPECT_EQ(item(narrowing({}, {}, {}, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")), none)
      << "another boot";
  // Nothing fits, and not even the marker is written.
  EXPECT_EQ(item({}, 0), none) << "a limit of 0";
  // The file stays unreadable from here on, so the checks that need the running boot's ID come
  // before this.
  test_.root().writeFile("/proc/sys/kernel/random/boot_id", "unreadable\n");
  // An ID that cannot be confirmed matches nothing, rather than letting the whole ring through as
  // the boot asked for.
  EXPECT_EQ(item(narrowing({}, {}, {}, running)), none) << "a running boot that cannot be read";
  EXPECT_EQ(item({}), std::tuple(all, allKept, allDate)) << "without a boot, the ID is not read";
}

}  // namespace
}  // namespace logs
