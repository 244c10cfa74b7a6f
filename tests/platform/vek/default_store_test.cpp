// The default-store rule: vek_open_path(NULL, 0) opens whatever store the rule in force
// names, and scopes put the rule back as they found it.
#include "platform/vek/default_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/vek/journal_store.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek_handle.h"
#include "tests/support/journal_files.h"
#include "tests/support/store_contents.h"
#include "tests/support/temp_dir.h"

namespace vek {
namespace {

// The "Name" of the newest message of the default store; "none" when it cannot be opened.
std::string defaultStoreName() {
  Handle store(vek_open_path(nullptr, 0));
  if (!store) return "none";
  std::uint64_t resume = 0;
  Handle response(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 1, 0, -1));
  vek_object* message = vek_next(response.get());
  return message == nullptr ? "empty" : vek_get(message, "Name");
}

TEST(DefaultStoreTest, ScopesReplaceTheDefaultStoreAndPutTheRuleBack) {
  qztest::TempDir temp;
  ASSERT_TRUE(appendMessages(temp.pathOf("outer"), {{{"Name", "outer"}}}));
  ASSERT_TRUE(appendMessages(temp.pathOf("inner"), {{{"Name", "inner"}}}));
  const std::string platformResult = defaultStoreName();
  {
    ScopedDefaultStore outer(temp.pathOf("outer"));
    EXPECT_EQ(defaultStoreName(), "outer");
    {
      ScopedDefaultStore inner(temp.pathOf("inner"));
      EXPECT_EQ(defaultStoreName(), "inner");
      ScopedDefaultStore none("");
      EXPECT_EQ(defaultStoreName(), "none") << "an empty directory: a store that cannot open";
    }
    EXPECT_EQ(defaultStoreName(), "outer");
    ScopedDefaultStore missing(temp.pathOf("missing"));
    EXPECT_EQ(defaultStoreName(), "none");
  }
  EXPECT_EQ(defaultStoreName(), platformResult);
}

TEST(DefaultStoreTest, AnEmptyOpenerRestoresThePlatformRule) {
  qztest::TempDir temp;
  ASSERT_TRUE(appendMessages(temp.pathOf("store"), {{{"Name", "test"}}}));
  const std::string platformResult = defaultStoreName();
  DefaultStoreOpener platformRule = exchangeDefaultStoreOpener(
      [&temp] { return vek_open_path(temp.pathOf("store").c_str(), 0); });
  ASSERT_TRUE(platformRule);
  EXPECT_EQ(defaultStoreName(), "test");
  DefaultStoreOpener replaced = exchangeDefaultStoreOpener(nullptr);
  EXPECT_EQ(defaultStoreName(), platformResult);
  ASSERT_TRUE(replaced);
  Handle fromReplaced(replaced());
  EXPECT_NE(fromReplaced.get(), nullptr);
}

constexpr const char* kMachine = "0123456789abcdef0123456789abcdef";
constexpr const char* kOtherMachine = "fedcba9876543210fedcba9876543210";

// Places under a temporary directory: the journal directories "log/journal" and
// "run/journal", the machine id "etc/machine-id", the native store "log/vek". Nothing exists
// until a case makes it.
DefaultStorePlaces placesIn(const qztest::TempDir& temp) {
  DefaultStorePlaces places;
  places.journalDirectories = {temp.pathOf("log/journal"), temp.pathOf("run/journal")};
  places.machineIdFile = temp.pathOf("etc/machine-id");
  places.nativeDirectory = temp.pathOf("log/vek");
  return places;
}

// The "Message" of the newest message of the store `places` opens; "none" when none opens.
std::string newestMessageAt(const DefaultStorePlaces& places) {
  Handle store(releasedOrNull(openDefaultStoreAt(places)));
  if (!store) return "none";
  std::uint64_t resume = 0;
  Handle response(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 1, 0, -1));
  vek_object* message = vek_next(response.get());
  return message == nullptr ? "empty" : vek_get(message, "Message");
}

// Journal files made once, linked into each case's places: one with an entry, one without.
class JournalFixtures {
 public:
  JournalFixtures() {
    if (!journalSupported()) return;
    problem_ = qztest::writeJournal(withEntry_, {{1797954397000000, {{"MESSAGE", "journal"}}}});
    if (problem_.empty()) problem_ = qztest::writeJournal(empty_, {});
  }
  const std::string& problem() const { return problem_; }
  // Links the journal with an entry (or the empty one) at `relative` in `temp`.
  void place(const qztest::TempDir& temp, const std::string& relative,
             bool withEntries = true) const {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(temp.pathOf(relative)).parent_path());
    // A build without journal support makes no journals; a file stands in the journal's
    // place, which that build must pass over as it passes over a journal.
    if (!journalSupported()) {
      temp.writeFile(relative, "a journal file this build cannot read\n");
      return;
    }
    fs::create_hard_link(withEntries ? withEntry_ : empty_, temp.pathOf(relative));
  }

 private:
  qztest::TempDir temp_;
  std::string withEntry_ = temp_.pathOf("entry.journal");
  std::string empty_ = temp_.pathOf("empty.journal");
  std::string problem_;
};

struct RuleCase {
  const char* name;
  std::function<void(const qztest::TempDir&, const JournalFixtures&)> make;
  // What the rule picks, and so what the open reads, with journal support; without it the
  // journal counts as absent. Every case but the first has a native store beside.
  DefaultStoreKind kind;
};

TEST(DefaultStoreRuleTest, TheRuleCountsExactlyTheFilesTheJournalOpenReads) {
  using enum DefaultStoreKind;
  if (journalSupported()) {
    ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  }
  const JournalFixtures journals;
  ASSERT_EQ(journals.problem(), "");
  const std::string folder = std::string("log/journal/") + kMachine + "/";
  auto withId = [](const qztest::TempDir& t) {
    t.writeFile("etc/machine-id", std::string(kMachine) + "\n");
  };
  const RuleCase cases[] = {
      {"nothing", nullptr, kNone},
      {"the native store alone", [](auto&, auto&) {}, kNative},
      {"a journal in this machine's folder",
       [&](auto& t, auto& j) { withId(t), j.place(t, folder + "system.journal"); }, kJournal},
      {"a journal in this machine's folder of the volatile directory",
       [&](auto& t, auto& j) {
         withId(t), j.place(t, std::string("run/journal/") + kMachine + "/system.journal");
       },
       kJournal},
      {"a machine id without its line feed",
       [&](auto& t, auto& j) {
         t.writeFile("etc/machine-id", kMachine);
         j.place(t, folder + "system@0001.journal");
       },
       kJournal},
      {"only another machine's folder",
       [&](auto& t, auto& j) {
         withId(t), j.place(t, std::string("log/journal/") + kOtherMachine + "/system.journal");
       },
       kNative},
      {"a journal directly in the journal directory",
       [&](auto& t, auto& j) { withId(t), j.place(t, "log/journal/system.journal"); }, kNative},
      {"a stray file that is no journal",
       [&](auto& t, auto&) { withId(t), t.writeFile(folder + "system.journal", "no journal\n"); },
       kNative},
      {"a journal without entries",
       [&](auto& t, auto& j) { withId(t), j.place(t, folder + "system.journal", false); }, kNative},
      {"names that are no journal's",
       [&](auto& t, auto& j) {
         withId(t);
         j.place(t, folder + "system.journal~");
         j.place(t, folder + "deeper/system.journal");
         t.makeDirectory(folder + "folder.journal");
       },
       kNative},
      {"a link named as a journal",
       [&](auto& t, auto& j) {
         withId(t), j.place(t, "elsewhere/system.journal");
         t.makeDirectory(folder);
         std::filesystem::create_symlink(t.pathOf("elsewhere/system.journal"),
                                         t.pathOf(folder + "system.journal"));
       },
       kNative},
      {"no machine id", [&](auto& t, auto& j) { j.place(t, folder + "system.journal"); }, kNative},
      {"an empty machine id",
       [&](auto& t, auto& j) {
         t.writeFile("etc/machine-id", "");
         j.place(t, folder + "system.journal");
       },
       kNative},
      {"a machine id that is no id",
       [&](auto& t, auto& j) {
         t.writeFile("etc/machine-id", "uninitialized\n");
         j.place(t, folder + "system.journal");
       },
       kNative},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::TempDir temp;
    if (c.make) {
      ASSERT_TRUE(appendMessages(temp.pathOf("log/vek"), {{{"Message", "native"}}}));
      c.make(temp, journals);
    }
    DefaultStoreKind expected = c.kind;
    if (expected == kJournal && !journalSupported()) expected = kNative;
    EXPECT_EQ(chooseDefaultStore(placesIn(temp)), expected);
    const char* read = expected == kJournal ? "journal" : expected == kNative ? "native" : "none";
    EXPECT_EQ(newestMessageAt(placesIn(temp)), read);
  }
}

// The "Message" of every message the store `places` opens holds, newest first, and what it
// could not read.
std::string allMessagesAt(const DefaultStorePlaces& places) {
  Handle store(releasedOrNull(openDefaultStoreAt(places)));
  if (!store) return "none";
  std::uint64_t resume = 0;
  Handle response(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 100, 0, -1));
  std::string messages;
  while (vek_object* message = vek_next(response.get())) {
    messages += std::string(messages.empty() ? "" : " ") + vek_get(message, "Message");
  }
  const std::string problems = takeReadProblems(store.get());
  // Its first words, before the file's name.
  return problems.empty() ? messages : messages + " | " + problems.substr(0, problems.find(" /"));
}

TEST(DefaultStoreRuleTest, ARunLooksOnceAndReadsTheNewestFilesThroughTheLooksDescriptors) {
  if (!journalSupported()) GTEST_SKIP() << "a build without journal support";
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  qztest::TempDir temp;
  temp.writeFile("etc/machine-id", std::string(kMachine) + "\n");
  const std::string folder = std::string("log/journal/") + kMachine + "/";
  temp.makeDirectory(folder);
  // One entry a file, file n holding the n-th newest but one: more files than a look keeps
  // open, listed in no particular order.
  constexpr int kFiles = static_cast<int>(journal::kFilesKeptOpen) + 2;
  for (int n = 0; n < kFiles; ++n) {
    const int file = (n * 5 + 3) % kFiles;
    ASSERT_EQ(
        qztest::writeJournal(temp.pathOf(folder + "system@" + std::to_string(file) + ".journal"),
                             {{1797954397000000 + static_cast<std::uint64_t>(file) * 1000000,
                               {{"MESSAGE", "m" + std::to_string(file)}}}}),
        "");
  }
  const std::string every = "m5 m4 m3 m2 m1 m0";
  const std::string kept = "m5 m4 m3 m2";
  {
    const DefaultStoreRun run;
    EXPECT_EQ(chooseDefaultStore(placesIn(temp)), DefaultStoreKind::kJournal);
    EXPECT_EQ(allMessagesAt(placesIn(temp)), every);
    { const DefaultStoreRun nested; }
    // Moved away after the run's look: the rule and the opens still go by the look, and the
    // walk reads the newest files through the descriptors it kept; the older ones, opened by
    // path, are missing, and the walk says so where it stops.
    std::filesystem::rename(temp.pathOf("log"), temp.pathOf("moved"));
    EXPECT_EQ(chooseDefaultStore(placesIn(temp)), DefaultStoreKind::kJournal);
    EXPECT_EQ(allMessagesAt(placesIn(temp)), kept + " | journal: cannot read");
    EXPECT_EQ(allMessagesAt(placesIn(temp)), kept + " | journal: cannot read");
  }
  // Out of the run, the rule looks anew each time.
  EXPECT_EQ(chooseDefaultStore(placesIn(temp)), DefaultStoreKind::kNone);
  EXPECT_EQ(allMessagesAt(placesIn(temp)), "none");
}

TEST(DefaultStoreRuleTest, ThePickedStoreOpensOrTheOpenFailsWithoutFallingBack) {
  qztest::TempDir temp;
  ASSERT_TRUE(appendMessages(temp.pathOf("log/vek"), {{{"Name", "native"}}}));
  {
    ScopedDefaultStorePlaces rule(placesIn(temp));
    EXPECT_EQ(defaultStoreName(), "native");
  }
  if (journalSupported()) {
    ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
    temp.writeFile("etc/machine-id", std::string(kMachine) + "\n");
    temp.makeDirectory(std::string("log/journal/") + kMachine);
    ASSERT_EQ(qztest::writeJournal(
                  temp.pathOf(std::string("log/journal/") + kMachine + "/system.journal"),
                  {{1797954397000000, {{"NAME", "journal"}}}}),
              "");
    qz::Result<Handle> store = openDefaultStoreAt(placesIn(temp));
    ASSERT_TRUE(store) << store.error();
    std::uint64_t resume = 0;
    Handle response(vek_match(store->get(), nullptr, &resume, VEK_START_NEWEST, 1, 0, -1));
    EXPECT_STREQ(vek_get(vek_next(response.get()), "NAME"), "journal");

    // The journal, once picked, is not replaced by the native store when it fails to open.
    DefaultStorePlaces failing = placesIn(temp);
    failing.openJournal = [](std::vector<journal::FileSummary>) -> qz::Result<Handle> {
      return qz::Error{"no journal for this test"};
    };
    const qz::Result<Handle> failed = openDefaultStoreAt(failing);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no journal for this test");
  }
  std::filesystem::remove_all(temp.pathOf("log"));
  temp.writeFile("log/vek/messages", "not a store\n");
  const qz::Result<Handle> foreign = openDefaultStoreAt(placesIn(temp));
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(), temp.pathOf("log/vek/messages") + " is not a store data file");
  std::filesystem::remove_all(temp.pathOf("log"));
  const qz::Result<Handle> none = openDefaultStoreAt(placesIn(temp));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(),
            "no default store: no journal, and no store directory at " + temp.pathOf("log/vek"));
}

}  // namespace
}  // namespace vek
