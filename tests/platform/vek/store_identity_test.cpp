// A store's identity: the kind and the folders of the store that was opened, whichever way it
// was opened, in the order the opener found its files.
#include "platform/vek/store_identity.h"

#include <gtest/gtest.h>

#include "platform/vek/default_store.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/native_store.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek_handle.h"
#include "tests/support/journal_files.h"
#include "tests/support/temp_dir.h"

namespace vek {
namespace {

constexpr const char* kMachine = "0123456789abcdef0123456789abcdef";

TEST(StoreIdentityTest, TheNativeStoreIsItsDirectory) {
  qztest::TempDir temp;
  temp.makeDirectory("empty store");
  ASSERT_TRUE(appendMessages(temp.pathOf("store"), {{{"Message", "started"}}}));
  for (const char* directory : {"empty store", "store"}) {
    SCOPED_TRACE(directory);
    Handle store(releasedOrNull(openNativeStore(temp.pathOf(directory))));
    ASSERT_TRUE(store);
    EXPECT_EQ(storeIdentity(store.get()),
              (StoreIdentity{kNativeStoreKind, {temp.pathOf(directory)}}));
  }
  // By the default-store rule as by a path of its own.
  ScopedDefaultStore rule(temp.pathOf("store"));
  Handle store(vek_open_path(nullptr, 0));
  EXPECT_EQ(storeIdentity(store.get()), (StoreIdentity{kNativeStoreKind, {temp.pathOf("store")}}));
}

TEST(StoreIdentityTest, WhatIsNoStoreHasNone) {
  EXPECT_EQ(storeIdentity(nullptr), std::nullopt);
  Handle query(vek_new(VEK_KIND_QUERY));
  ASSERT_TRUE(query);
  EXPECT_EQ(storeIdentity(query.get()), std::nullopt);
}

TEST(StoreIdentityTest, TheJournalIsTheFoldersOfItsFilesInTheRulesOrder) {
  if (!journalSupported()) GTEST_SKIP() << "a build without the journal opens none";
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  qztest::TempDir temp;
  temp.writeFile("etc/machine-id", std::string(kMachine) + "\n");
  const std::string persistent = temp.pathOf(std::string("log/journal/") + kMachine);
  const std::string volatileFolder = temp.pathOf(std::string("run/journal/") + kMachine);
  temp.makeDirectory(std::string("log/journal/") + kMachine);
  temp.makeDirectory(std::string("run/journal/") + kMachine);
  // Two files in one folder, and the newer entries in the second folder: the store reads the
  // newest first, but names its folders as the rule found them, each once.
  ASSERT_EQ(qztest::writeJournal(persistent + "/system.journal",
                                 {{1797954397000000, {{"MESSAGE", "older"}}}}),
            "");
  ASSERT_EQ(qztest::writeJournal(persistent + "/user-1000.journal",
                                 {{1797954398000000, {{"MESSAGE", "user"}}}}),
            "");
  ASSERT_EQ(qztest::writeJournal(volatileFolder + "/system.journal",
                                 {{1797954399000000, {{"MESSAGE", "newest"}}}}),
            "");
  DefaultStorePlaces places;
  places.journalDirectories = {temp.pathOf("log/journal"), temp.pathOf("run/journal")};
  places.machineIdFile = temp.pathOf("etc/machine-id");
  places.nativeDirectory = temp.pathOf("log/vek");
  Handle store(releasedOrNull(openDefaultStoreAt(places)));
  ASSERT_TRUE(store);
  EXPECT_EQ(storeIdentity(store.get()),
            (StoreIdentity{kJournalStoreKind, {persistent, volatileFolder}}));

  places.journalDirectories = {temp.pathOf("run/journal"), temp.pathOf("log/journal")};
  Handle reversed(releasedOrNull(openDefaultStoreAt(places)));
  ASSERT_TRUE(reversed);
  EXPECT_EQ(storeIdentity(reversed.get()),
            (StoreIdentity{kJournalStoreKind, {volatileFolder, persistent}}));
}

}  // namespace
}  // namespace vek
