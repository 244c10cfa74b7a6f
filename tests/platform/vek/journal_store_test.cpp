// The journal as a store, over real journal files that systemd-journal-remote builds from
// export-format text in a temporary directory: the keys an entry reads as, queries, backward
// batches with resume positions across files, and the lifetimes the callers rely on.
#include "platform/vek/journal_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/vek/vek_handle.h"
#include "platform/vek/vek_testing.h"
#include "tests/support/journal_files.h"
#include "tests/support/numbered_messages.h"
#include "tests/support/store_contents.h"
#include "tests/support/temp_dir.h"

namespace vek {
namespace {

using qztest::JournalEntry;
using qztest::messagesOf;
using qztest::numbersOf;

// Journal times here count microseconds, which decides how a time reads back: kStart + 123456
// becomes Time 1797954397 with TimeNanoSec 123456000, and an entry on a whole second has
// TimeNanoSec 0.
constexpr std::uint64_t kSecond = 1'000'000;
constexpr std::uint64_t kStart = 1797954397 * kSecond;  // 2026-12-22 15:46:37 UTC

// The keys that stand first, in this order, wherever the entry has them.
const std::set<std::string> kMappedKeys = {"Message", "Sender", "PID", "Time", "TimeNanoSec",
                                           "Host",    "Level",  "UID", "GID",  "Facility"};

// The message with its other fields, which stand in the journal's own order, sorted.
Message normalized(Message message) {
  // The partition is stable, so the mapped keys keep the order the store gave them and a
  // comparison with a literal message still checks that order.
  auto others = std::stable_partition(message.begin(), message.end(),
                                      [](const Field& f) { return kMappedKeys.contains(f.first); });
  // Pairs sort by key in byte order, where capitals come before the underscore, so expected
  // messages must list BLOB and LARGE ahead of _BOOT_ID.
  std::sort(others, message.end());
  return message;
}

// Entry n: one a second, "N" its number; every second one the kernel's.
JournalEntry numbered(int n) {
  // The time follows from the number alone, so entries written to different files still fall into
  // one sequence: number order is time order.
  JournalEntry entry{kStart + static_cast<std::uint64_t>(n) * kSecond,
                     {{"MESSAGE", "message " + std::to_string(n)}, {"N", std::to_string(n)}}};
  entry.fields.emplace_back("SYSLOG_IDENTIFIER", n % 2 == 0 ? "kernel" : "cron");
  return entry;
}

// The range is half open: numberedEntries(700, 700) gives 700 to 1399, following on from
// numberedEntries(0, 700) with no shared number.
std::vector<JournalEntry> numberedEntries(int first, int count) {
  std::vector<JournalEntry> entries;
  for (int n = first; n < first + count; ++n) entries.push_back(numbered(n));
  return entries;
}

// Newest first, every `step`-th number from `last` down to `first`.
std::vector<int> descending(int last, int first, int step = 1) {
  // With `last` below `first` the list is empty, which the damage test needs when a walk finds
  // nothing: descending(3499, 3500).
  std::vector<int> numbers;
  for (int n = last; n >= first; n -= step) numbers.push_back(n);
  return numbers;
}

// Gives each test its own journal directory and checks around it that every library object made
// was released. Tests write files first and then open a store over the directory.
class JournalStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so a machine without the tool reports
    // what is missing instead of failing in each test's checks.
    ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
    liveAtStart_ = testing::liveObjectCount();
  }
  void TearDown() override {
    // Handles local to a test body are gone by now, so a difference means a share was kept or
    // released once too often.
    EXPECT_EQ(testing::liveObjectCount(), liveAtStart_) << "retains and releases must balance";
  }

  // Adds a journal file of the entries to the test's journal directory.
  void write(const std::string& name, const std::vector<JournalEntry>& entries) {
    // The fatal assertion returns from this helper alone, which is why it must return void; the
    // calling test goes on and is marked as failed.
    const std::string problem = qztest::writeJournal(directory_ + "/" + name, entries);
    ASSERT_EQ(problem, "");
  }

  Handle open() { return qztest::openJournalFiles(directory_); }

  // Must be declared before directory_, whose initializer calls it: members are initialized in
  // order of declaration.
  qztest::TempDir temp_;
  std::string directory_ = temp_.makeDirectory("journal");
  std::int64_t liveAtStart_ = 0;
};

// The kernel query of the system log collector.
Handle kernelQuery() {
  // The query's own handle ends with this function while the list is used afterwards, so callers
  // depend on the list keeping what was appended to it.
  Handle list(vek_new(VEK_KIND_QUERY_LIST));
  Handle query(vek_new(VEK_KIND_QUERY));
  vek_set_query(query.get(), "Sender", "kernel", VEK_OP_EQUAL);
  vek_append(list.get(), query.get());
  return list;
}

// Each entry exercises another source for the mapped keys: all fields present, no MESSAGE,
// fallbacks for Sender and PID, and values that are binary or very long.
TEST_F(JournalStoreTest, EntriesReadAsMessagesWithTheStoresKeys) {
  const std::string large(200'000, 'x');  // beyond the library's default data threshold
  write("system.journal",
        {{kStart + 123456,
          {{"MESSAGE", "full"},
           {"SYSLOG_IDENTIFIER", "cron"},
           {"_COMM", "crond"},
           {"_PID", "42"},
           {"_HOSTNAME", "box"},
           {"PRIORITY", "6"},
           {"_UID", "0"},
           {"_GID", "5"},
           {"SYSLOG_FACILITY", "3"},
           {"_TRANSPORT", "syslog"}}},
         {kStart + kSecond, {{"CODE_FILE", "no-message.c"}}},
         {kStart + 2 * kSecond, {{"MESSAGE", "from comm"}, {"_COMM", "sshd"}, {"SYSLOG_PID", "7"}}},
         {kStart + 3 * kSecond,
          {{"MESSAGE", "two\nlines"}, {"BLOB", std::string("cut\0here", 8)}, {"LARGE", large}}}});
  Handle store = open();
  // Messages come newest first, so found[3] is the entry written first and found[0] the one
  // written last.
  const std::vector<Message> found = messagesOf(store.get());
  ASSERT_EQ(found.size(), 4U);
  // No entry above sets a boot id, yet every message is expected to carry the one the journal file
  // was built with.
  const std::string boot = qztest::kJournalBootId;
  // SYSLOG_IDENTIFIER supplies Sender here, so _COMM is left over and stays under its own name.
  // The fields that did supply a mapped key no longer appear under their journal names.
  EXPECT_EQ(normalized(found[3]), (Message{{"Message", "full"},
                                           {"Sender", "cron"},
                                           {"PID", "42"},
                                           {"Time", "1797954397"},
                                           {"TimeNanoSec", "123456000"},
                                           {"Host", "box"},
                                           {"Level", "6"},
                                           {"UID", "0"},
                                           {"GID", "5"},
                                           {"Facility", "3"},
                                           {"_BOOT_ID", boot},
                                           {"_COMM", "crond"},
                                           {"_TRANSPORT", "syslog"}}));
  EXPECT_EQ(normalized(found[2]), (Message{{"Time", "1797954398"},
                                           {"TimeNanoSec", "0"},
                                           {"CODE_FILE", "no-message.c"},
                                           {"_BOOT_ID", boot}}))
      << "an entry without MESSAGE is a message without \"Message\"";
  // Without SYSLOG_IDENTIFIER and _PID, the values of _COMM and SYSLOG_PID stand in as Sender and
  // PID, and both fields then vanish under their own names.
  EXPECT_EQ(normalized(found[1]), (Message{{"Message", "from comm"},
                                           {"Sender", "sshd"},
                                           {"PID", "7"},
                                           {"Time", "1797954399"},
                                           {"TimeNanoSec", "0"},
                                           {"_BOOT_ID", boot}}));
  // The BLOB value was built with an explicit length of 8 so that the bytes after the NUL really
  // reach the journal; "cut" is what must remain of them.
  EXPECT_EQ(normalized(found[0]), (Message{{"Message", "two\nlines"},
                                           {"Time", "1797954400"},
                                           {"TimeNanoSec", "0"},
                                           {"BLOB", "cut"},
                                           {"LARGE", large},
                                           {"_BOOT_ID", boot}}))
      << "binary values come whole, cut only at a NUL byte";
}

// A term has to be judged against the message as it reads, not against the raw journal field,
// because one key can come from several fields and a field can be taken up by a key.
TEST_F(JournalStoreTest, TermsMatchTheMessagesKeysWhicheverFieldGaveThem) {
  write("system.journal",
        {{kStart, {{"MESSAGE", "a"}, {"SYSLOG_IDENTIFIER", "kernel"}, {"PRIORITY", "3"}}},
         {kStart + kSecond, {{"MESSAGE", "b"}, {"_COMM", "kernel"}}},
         {kStart + 2 * kSecond,
          {{"MESSAGE", "c"}, {"SYSLOG_IDENTIFIER", "other"}, {"_COMM", "kernel"}}},
         {kStart + 3 * kSecond, {{"MESSAGE", "d"}, {"SYSLOG_IDENTIFIER", "kernelx"}}},
         {kStart + 3 * kSecond + 5, {{"MESSAGE", "e"}, {"SYSLOG_IDENTIFIER", "kernel"}}},
         {kStart + 4 * kSecond, {{"MESSAGE", "f"}, {"BLOB", std::string("v\0w", 3)}}}});
  using Terms = std::vector<std::pair<std::string, std::string>>;
  // Terms inside one query must all hold, while a message need satisfy just one query of the list.
  // "either query" finds d through the first and a through the second.
  struct Case {
    const char* name;
    std::vector<Terms> queries;
    std::string expected;  // the "Message" values found, newest first
  };
  // For Sender "kernel", a and e match by SYSLOG_IDENTIFIER and b by _COMM; c has another
  // identifier that outranks its _COMM, and d's "kernelx" is not equal. Newest first that gives
  // "eba". For Time 1797954400, d lies on the second and e 5 microseconds later, so both match,
  // and TimeNanoSec 5000 then singles out e.
  const Case cases[] = {
      {"a sender", {{{"Sender", "kernel"}}}, "eba"},
      {"Sender from _COMM only without SYSLOG_IDENTIFIER", {{{"_COMM", "kernel"}}}, "c"},
      {"a whole-second Time", {{{"Time", "1797954400"}}}, "ed"},
      {"a term the journal matches and one it cannot",
       {{{"Sender", "kernel"}, {"TimeNanoSec", "5000"}}},
       "e"},
      {"Level from PRIORITY", {{{"Level", "3"}}}, "a"},
      {"either query", {{{"Message", "d"}}, {{"Level", "3"}}}, "da"},
      {"two values for one key", {{{"Message", "a"}, {"Message", "b"}}}, ""},
      {"a value cut at a NUL byte is not found by what is left", {{{"BLOB", "v"}}}, ""},
      {"no message holds a taken field", {{{"SYSLOG_IDENTIFIER", "kernel"}}}, ""},
  };
  Handle store = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle list(vek_new(VEK_KIND_QUERY_LIST));
    for (const Terms& terms : c.queries) {
      Handle query(vek_new(VEK_KIND_QUERY));
      for (const auto& [key, value] : terms) {
        // Setting a key a second time adds a term instead of replacing the first: if it replaced
        // it, the case with two values for Message would find "b" rather than nothing.
        vek_set_query(query.get(), key.c_str(), value.c_str(), VEK_OP_EQUAL);
      }
      vek_append(list.get(), query.get());
    }
    std::string found;
    // Batches of two make the longer results, such as "eba", resume partway, so the terms are also
    // tested across a resume position.
    for (const Message& message : messagesOf(store.get(), list.get(), 2)) {
      // Every entry of this test has a MESSAGE, and "Message" stands first among the keys, so
      // index 0 is its text.
      found += message[0].second;
    }
    EXPECT_EQ(found, c.expected);
  }
}

// Walks 1400 entries over two files in batches of 500, so that the second batch, 899 to 400, has
// to cross from the live file into the archive at 700.
TEST_F(JournalStoreTest, BatchesResumeAcrossRotatedFilesWithNoGapAndNoRepeat) {
  // As the daemon rotates: the older entries in an archived file, the newer in the live one.
  write("system@0001.journal", numberedEntries(0, 700));
  write("system.journal", numberedEntries(700, 700));
  Handle store = open();

  std::vector<std::size_t> batchSizes;
  std::vector<Message> all;
  // The same variable is the start of a search and receives the position for the next one, so the
  // loop continues where the last batch stopped. It ends when the search returns null.
  std::uint64_t resume = VEK_START_NEWEST;
  std::vector<std::uint64_t> positions;
  while (Handle response{vek_match(store.get(), nullptr, &resume, resume, 500, 0, -1)}) {
    // Taken after the search, so positions[0] lies behind the first batch, 1399 to 900, and
    // positions[1] behind the second.
    positions.push_back(resume);
    std::size_t size = 0;
    for (; vek_object* message = vek_next(response.get()); ++size) {
      // The fields are copied out because a message that is not retained lasts only until the next
      // vek_next on its response.
      all.push_back(qztest::fieldsOf(message));
    }
    batchSizes.push_back(size);
  }
  EXPECT_EQ(batchSizes, (std::vector<std::size_t>{500, 500, 400}));
  EXPECT_EQ(numbersOf(all), descending(1399, 0));
  EXPECT_EQ(resume, 0U) << "the oldest entry reached: nothing older remains";

  // A position can be searched from again, with the same result.
  std::uint64_t again = 7;
  Handle second(vek_match(store.get(), nullptr, &again, positions[0], 500, 0, -1));
  ASSERT_NE(second.get(), nullptr);
  EXPECT_STREQ(vek_get(vek_next(second.get()), "N"), "899");
  // The same start and batch size must give the same position number again, not merely one that
  // leads to the same entry.
  EXPECT_EQ(again, positions[1]);

  // 700 kernel entries, half of each file: the journal's matches skip the others.
  Handle kernel = kernelQuery();
  // The even numbers are the kernel's. The first batch runs from 1398 down to 400: 350 entries
  // from the newer file and 150 from the older, so a filtered batch crosses the files too.
  batchSizes.clear();
  std::vector<int> numbers;
  resume = VEK_START_NEWEST;
  while (Handle response{vek_match(store.get(), kernel.get(), &resume, resume, 500, 0, -1)}) {
    std::size_t size = 0;
    for (; vek_object* message = vek_next(response.get()); ++size) {
      numbers.push_back(std::stoi(vek_get(message, "N")));
    }
    batchSizes.push_back(size);
  }
  EXPECT_EQ(batchSizes, (std::vector<std::size_t>{500, 200}));
  EXPECT_EQ(numbers, descending(1398, 0, 2));
}

TEST_F(JournalStoreTest, EntriesOfInterleavedFilesComeInTimeOrder) {
  std::vector<JournalEntry> even;
  std::vector<JournalEntry> odd;
  // Even numbers go to one file and odd ones to the other, so each step of the walk has to change
  // files.
  for (int n = 0; n < 1200; ++n) (n % 2 == 0 ? even : odd).push_back(numbered(n));
  write("a.journal", even);
  write("b.journal", odd);
  Handle store = open();
  EXPECT_EQ(numbersOf(messagesOf(store.get(), nullptr, 500)), descending(1199, 0));
  // An odd batch size makes batches end in either file by turns, at 1193, then 1186, then 1179, so
  // resuming has to restore the place in both files.
  EXPECT_EQ(numbersOf(messagesOf(store.get(), nullptr, 7)), descending(1199, 0));
}

// Entries numbered from `first`, each at the time `timeOf` gives for its number; with or
// without MESSAGE.
std::vector<JournalEntry> entriesAt(int first, int count, std::function<std::uint64_t(int)> timeOf,
                                    bool withMessage = true) {
  // `timeOf` receives the entry's number, not its index in the file, so a file that starts at 600
  // must subtract that itself if it wants times from zero.
  std::vector<JournalEntry> entries;
  for (int n = first; n < first + count; ++n) {
    JournalEntry entry{timeOf(n), {{"N", std::to_string(n)}}};
    if (withMessage) entry.fields.emplace_back("MESSAGE", "message " + std::to_string(n));
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Each entry's number and time, in the order a walk in batches of `batch` gives them; the
// walk is cut off past `most` entries, so one that never ends fails instead of hanging.
struct Walked {
  std::vector<int> numbers;
  std::vector<std::uint64_t> times;
  // Stays false when the walk was cut off, which tells a walk that ran too long from one that
  // reached the oldest entry.
  bool ended = false;
};
// Reads just N and the time of each message, so it also works for entries without MESSAGE.
Walked walk(vek_object* store, std::uint64_t batch, std::size_t most) {
  Walked walked;
  std::uint64_t resume = VEK_START_NEWEST;
  while (Handle response{vek_match(store, nullptr, &resume, resume, batch, 0, -1)}) {
    while (vek_object* message = vek_next(response.get())) {
      walked.numbers.push_back(std::stoi(vek_get(message, "N")));
      // Puts the two time keys back together as microseconds: Time 1797954397 and TimeNanoSec 5000
      // give kStart + 5.
      walked.times.push_back(std::stoull(vek_get(message, "Time")) * kSecond +
                             std::stoull(vek_get(message, "TimeNanoSec")) / 1000);
    }
    // Checked after a whole batch, so the walk may pass `most` by up to one batch before it stops.
    if (walked.numbers.size() > most) return walked;
  }
  walked.ended = true;
  return walked;
}

// One arrangement of files whose entries share timestamps. The numbers must not repeat across its
// files, since a number is what identifies an entry and its file in the checks.
struct TieCase {
  const char* name;
  // Files, each written from its entries: name, first number, count, time of a number.
  struct File {
    const char* name;
    int first;
    int count;
    std::function<std::uint64_t(int)> timeOf;
  };
  std::vector<File> files;
  bool withMessage = true;
};

// When many entries share one time, a resume position that held the time alone would repeat or
// skip some of them. Batches of 1 place a resume between every two tied entries.
TEST_F(JournalStoreTest, TiedTimesWithinAndAcrossFilesGiveEveryEntryOnceInEveryBatchSize) {
  auto same = [](int) { return kStart; };
  // Integer division puts 0 and 1 in one second, 2 and 3 in the next.
  auto pairs = [](int n) { return kStart + static_cast<std::uint64_t>(n / 2) * kSecond; };
  // In the third case, file a has microseconds 0, 1, 5, file b has 3, 4, 5 and file c has 2, 3, 4,
  // 5, so all three meet at 5. In the last, a puts two entries in a second and b three, so each of
  // the first 200 seconds holds five ties across both files.
  const TieCase cases[] = {
      {"two files of one timestamp", {{"a.journal", 0, 700, same}, {"b.journal", 700, 700, same}}},
      {"two larger files of one timestamp, without MESSAGE",
       {{"a.journal", 0, 1100, same}, {"b.journal", 1100, 1100, same}},
       false},
      {"two files sharing one microsecond, a third between them",
       {{"a.journal", 0, 3, [](int n) { return kStart + (n == 2 ? 5 : n); }},
        {"b.journal", 3, 3, [](int n) { return kStart + (n == 5 ? 5 : n); }},
        {"c.journal", 6, 4, [](int n) { return kStart + 2 + (n - 6); }}}},
      {"ties within each file, interleaved across files",
       {{"a.journal", 0, 600, pairs},
        {"b.journal", 600, 600,
         [](int n) { return kStart + static_cast<std::uint64_t>((n - 600) / 3) * kSecond; }}}},
  };
  for (const TieCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The files of the case before would otherwise join this one's. The directory is made again
    // under the same name, so directory_ stays valid.
    std::filesystem::remove_all(directory_);
    temp_.makeDirectory("journal");
    // A multiset keeps repeats, so comparing with it fails for an entry given twice as well as for
    // one left out.
    std::multiset<int> all;
    std::map<int, std::pair<std::size_t, int>> fileOf;  // number: file, place in it
    for (std::size_t f = 0; f < c.files.size(); ++f) {
      const TieCase::File& file = c.files[f];
      write(file.name, entriesAt(file.first, file.count, file.timeOf, c.withMessage));
      for (int n = file.first; n < file.first + file.count; ++n) {
        all.insert(n);
        fileOf[n] = {f, n};
      }
    }
    Handle store = open();
    std::vector<int> firstOrder;
    for (std::uint64_t batch : {1, 2, 500}) {
      SCOPED_TRACE("batches of " + std::to_string(batch));
      // A correct walk gives all.size() entries, so twice that many is reached only when entries
      // repeat.
      const Walked walked = walk(store.get(), batch, 2 * all.size());
      ASSERT_TRUE(walked.ended) << "the walk never reached the oldest entry";
      EXPECT_EQ(std::multiset<int>(walked.numbers.begin(), walked.numbers.end()), all)
          << "every entry exactly once";
      // Read from the back, the times must not decrease; equal neighbours pass, as ties need.
      EXPECT_TRUE(std::is_sorted(walked.times.rbegin(), walked.times.rend()))
          << "the walk always moves older";
      // Within a file, the file's own order, newest first.
      std::map<std::size_t, int> lastOfFile;
      for (int n : walked.numbers) {
        // For a file's first entry emplace stores the number; later it leaves the map alone and
        // `seen` points to the last number met from that file, which the new one must be below.
        auto [seen, fresh] = lastOfFile.emplace(fileOf[n].first, n);
        if (!fresh) {
          EXPECT_LT(n, seen->second);
          seen->second = n;
        }
      }
      // The walk in batches of 1 sets the order, and the larger batches are held to it, so ties
      // too must be broken alike every time.
      if (firstOrder.empty()) firstOrder = walked.numbers;
      EXPECT_EQ(walked.numbers, firstOrder) << "one order, whatever the batch size";
    }
  }
}

// An entry of the order table: its MESSAGE, wall-clock and monotonic seconds, and boot.
struct PlacedEntry {
  // `wall` counts seconds after kStart, while `monotonic` is a clock reading of its own that is
  // not shifted by it.
  const char* message;
  std::uint64_t wall;
  std::uint64_t monotonic;
  const char* boot;
};
struct OrderCase {
  const char* name;
  struct File {
    const char* name;
    std::vector<PlacedEntry> entries;
    const char* sequenceOf = nullptr;  // a file listed before whose sequence this one shares
  };
  std::vector<File> files;
  std::vector<std::string> oldestFirst;  // as `journalctl --directory=D -o cat` shows them
};

// The order is judged by journalctl on the same directory, so the store has to agree with it for
// whichever clock, boot or sequence decides.
TEST_F(JournalStoreTest, EntriesOfSeveralFilesComeInTheJournalsOwnOrder) {
  ASSERT_FALSE(qztest::journalctlPath().empty()) << "journalctl (Debian package systemd)";
  const char* boot = qztest::kJournalBootId;
  const char* other = "7a6b5c4d3e2f10ffeeddccbbaa998877";
  // In the interleaved case the monotonic seconds run 1 to 6 across the files while the wall clock
  // jumps 10, 40, 5, 1, 30, 20. With one sequence and one boot, b1, a1, b2, a2, b3 pairs entries
  // by their place in each file, and the clock settles each pair: 1 before 9, 2 before 10. The
  // last case names no order and relies on journalctl's alone.
  const OrderCase cases[] = {
      {"one boot, the wall clock stepped back: the monotonic clock decides",
       {{"a.journal", {{"a1", 100, 5, boot}}}, {"b.journal", {{"b1", 200, 1, boot}}}},
       {"b1", "a1"}},
      {"one boot, one wall-clock time: the monotonic clock decides, not the file's name",
       {{"z.journal", {{"z1", 100, 2, boot}}}, {"a.journal", {{"a1", 100, 1, boot}}}},
       {"a1", "z1"}},
      {"one boot, interleaved files",
       {{"a.journal", {{"a1", 10, 1, boot}, {"a2", 5, 3, boot}, {"a3", 30, 5, boot}}},
        {"b.journal", {{"b1", 40, 2, boot}, {"b2", 1, 4, boot}, {"b3", 20, 6, boot}}}},
       {"a1", "b1", "a2", "b2", "a3", "b3"}},
      {"different boots: the wall clock decides",
       {{"a.journal", {{"a1", 100, 50, boot}}}, {"b.journal", {{"b1", 200, 1, other}}}},
       {"a1", "b1"}},
      {"two boots in each file",
       {{"a.journal", {{"a1", 10, 1, boot}, {"a2", 30, 1, other}}},
        {"b.journal", {{"b1", 20, 2, boot}, {"b2", 40, 2, other}}}},
       {"a1", "b1", "a2", "b2"}},
      {"one sequence: its numbers decide, before either clock",
       {{"a.journal", {{"a1", 300, 9, other}}},
        {"b.journal", {{"b1", 100, 1, boot}, {"b2", 50, 2, boot}}, "a.journal"}},
       {"b1", "a1", "b2"}},
      {"one sequence, one boot: the sequence over the monotonic clock",
       {{"a.journal", {{"a1", 300, 9, boot}, {"a2", 400, 10, boot}}},
        {"b.journal",
         {{"b1", 100, 1, boot}, {"b2", 50, 2, boot}, {"b3", 60, 3, boot}},
         "a.journal"}},
       {"b1", "a1", "b2", "a2", "b3"}},
      {"a tie in every clock: the entries' contents decide",
       {{"a.journal", {{"a1", 100, 1, boot}}},
        {"b.journal", {{"b1", 100, 1, boot}}},
        {"c.journal", {{"c1", 100, 1, other}}}},
       {}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(directory_);
    temp_.makeDirectory("journal");
    std::size_t count = 0;
    for (const OrderCase::File& file : c.files) {
      std::vector<JournalEntry> entries;
      std::vector<qztest::JournalClock> clocks;
      for (const PlacedEntry& e : file.entries) {
        entries.push_back({kStart + e.wall * kSecond, {{"MESSAGE", e.message}}});
        // Clocks and entries are matched by index, so both lists must grow together.
        clocks.push_back({e.monotonic * kSecond, e.boot});
      }
      count += entries.size();
      ASSERT_EQ(qztest::writeJournal(directory_ + "/" + file.name, entries, clocks), "");
      // Both files must exist by now, which is why sequenceOf may name only a file listed earlier
      // in the case.
      if (file.sequenceOf != nullptr) {
        ASSERT_TRUE(qztest::shareSequence(directory_ + "/" + file.name,
                                          directory_ + "/" + file.sequenceOf));
      }
    }
    const std::optional<std::vector<std::string>> theirs = qztest::journalctlMessages(directory_);
    ASSERT_TRUE(theirs.has_value()) << "journalctl did not run";
    // Failing here means that the table disagrees with journalctl, which keeps a wrong expectation
    // apart from a fault in the store.
    if (!c.oldestFirst.empty()) {
      EXPECT_EQ(*theirs, c.oldestFirst) << "the table itself";
    }
    // Without this, two lists that lack the same entry would still count as agreement.
    ASSERT_EQ(theirs->size(), count);
    Handle store = open();
    for (std::uint64_t batch : {1, 2, 500}) {
      SCOPED_TRACE("batches of " + std::to_string(batch));
      std::vector<std::string> ours;
      for (const Message& message : messagesOf(store.get(), nullptr, batch)) {
        for (const auto& [key, value] : message) {
          // Messages arrive newest first; inserting at the front turns them into the oldest-first
          // order of journalctl.
          if (key == "Message") ours.insert(ours.begin(), value);
        }
      }
      EXPECT_EQ(ours, *theirs);
    }
  }
}

TEST_F(JournalStoreTest, ADamagedFileEndsTheWalkAtTheDamageAndSaysSoRatherThanLeaveAHole) {
  // The library passes over the part of a file it cannot reach without a word; the walk
  // must not then read on in older files as though nothing were missing.
  write("system@0001.journal", numberedEntries(0, 500));
  const std::string damaged = directory_ + "/system.journal";
  write("system.journal", numberedEntries(500, 3000));
  const std::string intact = qztest::readFile(damaged);
  const std::size_t arrays = qztest::entryArrayCount(damaged);
  // The positions below need at least two arrays for the unsigned subtraction not to wrap; four
  // keep the first, second, last but one and last apart.
  ASSERT_GE(arrays, 4U);
  for (std::size_t which : {std::size_t{0}, std::size_t{1}, arrays / 2, arrays - 2, arrays - 1}) {
    for (std::uint64_t batch : {1, 500}) {
      SCOPED_TRACE("entry array " + std::to_string(which) + ", batches of " +
                   std::to_string(batch));
      // Each round begins from the undamaged bytes, so exactly one array is damaged at a time.
      temp_.writeFile("journal/system.journal", intact);
      ASSERT_TRUE(qztest::damageEntryArray(damaged, which));
      Handle store = open();
      const std::vector<int> numbers = numbersOf(messagesOf(store.get(), nullptr, batch));
      // How many entries survive depends on the array, so the expected end is worked out from the
      // number found: 1200 entries must be 3499 to 2300, and none gives an empty list. Going on
      // into the archive after a gap would put 499 where a newer number belongs.
      EXPECT_EQ(numbers, descending(3499, 3500 - static_cast<int>(numbers.size())))
          << "the newest entries, or none, without a hole";
      const std::string problems = takeReadProblems(store.get());
      EXPECT_NE(problems.find("journal: cannot read " + damaged), std::string::npos) << problems;
      EXPECT_NE(problems.find("its older entries are left out"), std::string::npos) << problems;
      EXPECT_EQ(takeReadProblems(store.get()), "") << "each problem is told once";
    }
  }
}

struct OpenedFilesCase {
  std::uint64_t count;   // the entries one search from the newest end takes
  std::uint64_t opened;  // the files the journal library is then handed
};

TEST_F(JournalStoreTest, OnlyTheFilesTheWalkReachesAreOpenedNewestFirst) {
  auto takeNewest = [this](std::uint64_t count, std::uint64_t opened, int newest) {
    SCOPED_TRACE(std::to_string(count) + " entries");
    Handle store = open();
    // Read after the store is open, so the difference counts the files opened by the search and
    // the reading of its messages.
    const std::uint64_t before = testing::journalFileOpenCount();
    std::uint64_t resume = 0;
    Handle response(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, count, 0, -1));
    std::vector<Message> messages;
    while (vek_object* message = vek_next(response.get())) {
      messages.push_back(qztest::fieldsOf(message));
    }
    // The result must be an unbroken run: 1000 entries from 5999 end at 5000.
    EXPECT_EQ(numbersOf(messages), descending(newest, newest + 1 - static_cast<int>(count)));
    EXPECT_EQ(testing::journalFileOpenCount() - before, opened);
  };
  // Six archives, one after another in time, as the daemon rotates them.
  for (int k = 0; k < 6; ++k) {
    // Archive k holds k * 1000 to k * 1000 + 999, with no overlap between archives.
    write("system@000" + std::to_string(k) + ".journal", numberedEntries(k * 1000, 1000));
  }
  // The newest file alone satisfies 1000 entries, and using it up must not open the next; the
  // 1001st entry, 4999, does.
  for (const OpenedFilesCase& c :
       {OpenedFilesCase{1, 1}, {1000, 1}, {1001, 2}, {2500, 3}, {6000, 6}}) {
    takeNewest(c.count, c.opened, 5999);
  }

  // Two files that overlap in time: an older file whose newest entries interleave with the
  // oldest of a newer one.
  std::filesystem::remove_all(directory_);
  temp_.makeDirectory("journal");
  std::vector<JournalEntry> older = numberedEntries(0, 1000);
  std::vector<JournalEntry> newer;
  // The even numbers from 1000 to 1398 go to the older file. Taking 601 entries ends at 1399,
  // still in the newer file, while the 602nd is 1398 and needs the older one.
  for (int n = 1000; n < 2000; ++n) (n < 1400 && n % 2 == 0 ? older : newer).push_back(numbered(n));
  write("system@0001.journal", older);
  write("system.journal", newer);
  for (const OpenedFilesCase& c : {OpenedFilesCase{500, 1}, {601, 1}, {602, 2}, {1500, 2}}) {
    takeNewest(c.count, c.opened, 1999);
  }
}

TEST_F(JournalStoreTest, PositionsBelongToTheStoreThatGaveThem) {
  write("system.journal", numberedEntries(0, 10));
  Handle store = open();
  Handle other = open();
  std::uint64_t resume = VEK_START_NEWEST;
  Handle first(vek_match(store.get(), nullptr, &resume, resume, 3, 0, -1));
  ASSERT_NE(first.get(), nullptr);
  const std::uint64_t position = resume;

  // A recognizable value: a refused search must leave it alone, whereas a valid search that finds
  // nothing older sets it to 0.
  std::uint64_t untouched = 12345;
  EXPECT_EQ(vek_match(other.get(), nullptr, &untouched, position, 3, 0, -1), nullptr);
  EXPECT_EQ(untouched, 12345U) << "another store's position is refused";
  // A number this store never gave out is refused as well, not taken for the nearest position.
  EXPECT_EQ(vek_match(store.get(), nullptr, &untouched, position + 1000, 3, 0, -1), nullptr);
  EXPECT_EQ(untouched, 12345U);
  EXPECT_EQ(vek_match(store.get(), nullptr, &untouched, 0, 3, 0, -1), nullptr);
  EXPECT_EQ(untouched, 0U) << "position 0: nothing older remains";

  // A time limit that is not reached changes nothing.
  std::uint64_t next = 0;
  // The position lies behind 9, 8 and 7, so the 7 entries left are fewer than the 100 asked for
  // and the search returns them all.
  Handle limited(vek_match(store.get(), nullptr, &next, position, 100, 60, -1));
  std::vector<int> numbers;
  while (vek_object* message = vek_next(limited.get())) {
    numbers.push_back(std::stoi(vek_get(message, "N")));
  }
  EXPECT_EQ(numbers, descending(6, 0));
}

TEST_F(JournalStoreTest, AResponseOutlivesItsStoreAndARetainedMessageItsResponse) {
  write("system.journal", numberedEntries(0, 2));
  // Raw pointers take the place of handles here so that the test can release the objects in the
  // order it is about.
  vek_object* store = open().release();
  std::uint64_t resume = 0;
  vek_object* response = vek_match(store, nullptr, &resume, VEK_START_NEWEST, 10, 0, -1);
  ASSERT_NE(response, nullptr);
  vek_release(store);
  // The response would take its current message along when released, so the share has to be taken
  // before that.
  vek_object* newest = vek_retain(vek_next(response));
  ASSERT_NE(newest, nullptr);
  vek_release(response);
  EXPECT_STREQ(vek_get(newest, "Message"), "message 1");
  EXPECT_STREQ(vek_get(newest, "Sender"), "cron");
  vek_release(newest);
}

TEST_F(JournalStoreTest, AJournalWithoutEntriesIsAnEmptyStore) {
  temp_.writeFile("journal/notes.txt", "not a journal\n");
  for (const char* files : {"no journal file", "a journal file without entries"}) {
    SCOPED_TRACE(files);
    Handle store = open();
    ASSERT_TRUE(store);
    // Must become 0: an empty store counts as read to its end, not as a failed search, which would
    // leave the 7.
    std::uint64_t resume = 7;
    EXPECT_EQ(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 10, 0, -1), nullptr);
    EXPECT_EQ(resume, 0U);
    Handle kernel = kernelQuery();
    EXPECT_EQ(vek_match(store.get(), kernel.get(), &resume, VEK_START_NEWEST, 10, 0, -1), nullptr);
    // Runs after the checks, so the first pass sees just the text file and the second a journal
    // file that holds no entries.
    write("system.journal", {});
  }
}

TEST_F(JournalStoreTest, AMissingDirectoryDoesNotOpen) {
  // Opens the directory through the function that returns a Result, since the error text is what
  // is checked.
  const qz::Result<Handle> store = openJournalDirectory(temp_.pathOf("missing"));
  ASSERT_FALSE(store);
  EXPECT_NE(store.error().find("cannot open the journal in " + temp_.pathOf("missing")),
            std::string::npos)
      << store.error();
}

// Needs no journal files, so it stands outside the fixture and runs without the tool that builds
// them.
TEST(JournalSendTest, NothingIsSentWhenNoDaemonListens) {
  qztest::TempDir temp;
  const qz::Status unheard = sendToJournal({{{"Message", "lost?"}}}, temp.pathOf("socket"));
  ASSERT_FALSE(unheard);
  EXPECT_EQ(unheard.error(),
            "the journal daemon is not running (nothing listens at " + temp.pathOf("socket") + ")");
  // This is the real socket, yet the result is the same whether or not a daemon runs: the second
  // message is refused for its Time before the first is sent.
  const qz::Status refused = sendToJournal({{{"Message", "ok"}}, {{"Time", "1"}}}, kJournalSocket);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Time is set by the journal itself")
      << "every message is checked first";
}

}  // namespace
}  // namespace vek
