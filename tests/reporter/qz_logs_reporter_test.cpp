// The update as the host sees it: the report dictionary from the base class, the split
// percentage, and the catalogue walked in its order over a file tree of the test's own.
#include "reporter/qz_logs_reporter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/text/file_name_text.h"
#include "base/text/utf8.h"
#include "platform/vek/default_store.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/native_store.h"
#include "platform/vek/store_writer.h"
#include "tests/support/journal_files.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using qz::Dictionary;
using qz::List;
using qz::PropertyValue;

// Runs the reporter's update on host objects of several shapes and checks what it adds, in which
// order, and what it leaves alone. A test fills the file tree under its own root, builds a host
// object, calls update() and reads names, paths and contents back out of the "_items" list. The
// table of path and name key pairs serves both to create the log files and to state the expected
// order. Store items are filtered out where just the files matter, and the last test pins which
// store the facts name when several opens give different results.
struct FileEntry {
  const char* path;  // "~" for the test home
  const char16_t* name;
};

// The catalogue's log files, in catalogue order, with the entry that comes after each.
const std::vector<FileEntry> kLogFilesBeforeKernel = {
    {"/var/log/samba/log.nmbd", u"samba_nmbd_log_description"},
    {"/var/log/samba/log.smbd", u"samba_smbd_log_description"},
    {"/var/log/fax/tty.modem.log", u"faxmodem_log_description"},
    {"/var/log/mail.log", u"mail_log_description"},
    {"/var/log/cups/access_log", u"cups_access_log_description"},
    {"/var/log/cups/error_log", u"cups_error_log_description"},
    {"/var/log/ppp.log", u"ppp_log_description"},
    {"/var/log/install.log", u"install_log_description"},
    {"/Library/Logs/Software Update.log", u"software_update_log_description"},
    {"~/Library/Logs/DiscRecording.log", u"disc_recording_log_description"},
    {"/var/log/fsck_hfs.log", u"fsck_hfs_log_description"},
    {"~/Library/logs/fsck_hfs.log", u"per_user_fsck_hfs_log_description"},
    {"/var/log/windowserver.log", u"window_server_log_description"},
    {"/var/log/appfirewall.log", u"application_firewall_log_description"},
};

// Used both for writing under the test root and as the start of the "path" an item reports, since
// items show paths without the root.
constexpr const char* kReportsDirectory = "/Library/Logs/DiagnosticReports";

class QZLogsReporterTest : public ::testing::Test {
 protected:
  std::string rooted(const std::string& path) const {
    // Cuts just the "~" and keeps the slash, so "~/Library/logs/x" becomes the test home followed
    // by "/Library/logs/x".
    if (path.starts_with("~")) return std::string(qztest::kTestHome) + path.substr(1);
    return path;
  }
  void writeLog(const std::string& path, std::string_view bytes = "a line\n") {
    test_.root().writeFile(rooted(path), bytes);
  }
  void writeAllLogFiles() {
    for (const FileEntry& entry : kLogFilesBeforeKernel) writeLog(entry.path);
    // Kept out of the table because the wifi log is expected after all of its entries, and the
    // panic reports come right behind it.
    writeLog("/var/log/wifi.log");
  }

  // A host object {"_items": [...]} and the update run on it.
  static PropertyValue hostObject(List items = {}) {
    Dictionary report;
    report.set(u"_items", PropertyValue(std::move(items)));
    return PropertyValue(std::move(report));
  }
  // The returned pointer leads into `host`, not into the reporter, so it outlives this local
  // reporter but not the host object. It is null when the host is no dictionary.
  Dictionary* update(PropertyValue& host) {
    QZLogsReporter reporter(test_.system());
    return reporter.updateDictionary(host);
  }

  static std::vector<Text> namesOf(const Dictionary& report) {
    std::vector<Text> names;
    for (const PropertyValue& item : *report.find(u"_items")->list()) {
      const PropertyValue* name = item.dictionary()->find(u"_name");
      // An item without a name still takes a slot, so index i here is item i of the list. The
      // panic tests use the same index for both.
      names.push_back(name != nullptr ? *name->text() : u"?");
    }
    return names;
  }
  // Works on its own copy and keeps the order of what remains, so neighbours can still be
  // compared.
  static std::vector<Text> fileNamesOnly(std::vector<Text> names) {
    // The store items depend on the log store, not on the file tree.
    std::erase_if(names, [](const Text& n) {
      return n == u"vek_messages_description" || n == u"kernel_log_description" ||
             n == u"diagnostic_messages_description";
    });
    return names;
  }
  static const Dictionary& itemAt(const Dictionary& report, std::size_t index) {
    return *report.find(u"_items")->list()->at(index).dictionary();
  }

  qztest::TestSystem test_;
};

TEST_F(QZLogsReporterTest, SplitPercentageIsTheSinglePrecisionValueAndReplacesAnEarlierOne) {
  PropertyValue host = hostObject();
  host.dictionary()->set(u"_splitPercentage", PropertyValue(u"whatever was there"));
  Dictionary* report = update(host);
  // The report is the host's own dictionary, changed in place, and not a new one.
  ASSERT_EQ(report, host.dictionary());
  const qz::Number* split = report->find(u"_splitPercentage")->number();
  ASSERT_NE(split, nullptr);
  ASSERT_TRUE(split->holds<float>());
  // Comparing bits rules out a value that is merely close. 0x3E4CCCCD has exponent 124, which is
  // 2^-3, and a fraction of about 1.6: 0.125 * 1.6 is the float nearest to 0.2.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(split->as<float>()), 0x3E4CCCCDU);
  // The text set beforehand is replaced under the same key, with no second entry beside it.
  EXPECT_EQ(report->keys(), (std::vector<Text>{u"_items", u"_splitPercentage"}));
}

TEST_F(QZLogsReporterTest, LogFilesFollowInCatalogueOrderWithTheirNameKeys) {
  writeAllLogFiles();
  PropertyValue host = hostObject();
  const Dictionary* report = update(host);
  std::vector<Text> expected;
  for (const FileEntry& entry : kLogFilesBeforeKernel) expected.push_back(entry.name);
  expected.push_back(u"wifi_log_description");
  EXPECT_EQ(fileNamesOnly(namesOf(*report)), expected);
}

TEST_F(QZLogsReporterTest, AMissingFileLeavesNoGap) {
  writeAllLogFiles();
  std::filesystem::remove(test_.root().pathOf("/var/log/ppp.log"));
  PropertyValue host = hostObject();
  const std::vector<Text> names = fileNamesOnly(namesOf(*update(host)));
  const auto cups = std::find(names.begin(), names.end(), u"cups_error_log_description");
  ASSERT_NE(cups, names.end());
  // With ppp.log gone, the entry after the cups error log is the one that used to be two places
  // on, with no empty item between.
  EXPECT_EQ(*(cups + 1), u"install_log_description");
  EXPECT_EQ(std::count(names.begin(), names.end(), u"ppp_log_description"), 0);
}

TEST_F(QZLogsReporterTest, HomeDirectoryPathsAreExpandedAndTheLowerCaseLogsFolderKept) {
  // Written in the opposite order to the one expected below, so the result shows the catalogue's
  // order and not the order of creation. The two folders differ just in the case of "logs" and
  // must stay two folders.
  writeLog("~/Library/logs/fsck_hfs.log");
  writeLog("~/Library/Logs/DiscRecording.log");
  PropertyValue host = hostObject();
  const Dictionary* report = update(host);
  std::vector<Text> sources;
  for (const PropertyValue& item : *report->find(u"_items")->list()) {
    const PropertyValue* source = item.dictionary()->find(u"source");
    // Narrows the check to per-user files; store items also carry a "source" but not one under
    // /home.
    if (source != nullptr && source->text()->starts_with(u"/home")) {
      sources.push_back(*source->text());
    }
  }
  EXPECT_EQ(sources, (std::vector<Text>{u"/home/tester/Library/Logs/DiscRecording.log",
                                        u"/home/tester/Library/logs/fsck_hfs.log"}));
}

TEST_F(QZLogsReporterTest, WithoutAnAbsoluteHomeThePerUserEntriesGiveNothing) {
  // The files a relative home would name under the root, and those an empty one would.
  writeLog("~/Library/logs/fsck_hfs.log");
  // Joined to the root, "home/tester" would lead to this file and the one above, and "." to the
  // one below. A per-user entry that accepted either home would therefore find something to show.
  writeLog("~/Library/Logs/DiscRecording.log");
  writeLog("/Library/Logs/DiscRecording.log");
  // An ordinary log that doesn't depend on the home, so an update that found nothing at all can't
  // pass.
  writeLog("/var/log/mail.log");
  for (const char* home : {"home/tester", "."}) {
    SCOPED_TRACE(home);
    // Declared ahead of the system and the reporter that use it, so it is still there when they
    // go.
    platform::PosixFileSystem files(test_.root().path(), home);
    const platform::System system = test_.systemWith(files);
    QZLogsReporter reporter(system);
    PropertyValue host = hostObject();
    std::vector<Text> sources;
    for (const PropertyValue& item : *reporter.updateDictionary(host)->find(u"_items")->list()) {
      if (const PropertyValue* source = item.dictionary()->find(u"source")) {
        // Store items name a place under /var/log/vek as their source and are no part of this
        // check.
        if (!source->text()->starts_with(u"/var/log/vek")) sources.push_back(*source->text());
      }
    }
    EXPECT_EQ(sources, std::vector<Text>{u"/var/log/mail.log"});
  }
}

TEST_F(QZLogsReporterTest, PanicScanTakesExactlyTheExtensionPanicInListingOrder) {
  // The wifi log has to exist, as the position of the panic items is measured from it.
  writeLog("/var/log/wifi.log");
  // Four of the ten match: a.panic, e.panic, .panic and h.old.panic. What counts is the text after
  // the last dot, case included: "c.panic.gz" ends in gz, "g.panic." has nothing after its dot,
  // and "panic" has no dot.
  const std::vector<std::string> names = {"a.panic",  "b.PANIC",    "c.panic.gz", "d.txt",
                                          "e.panic",  "panic",      ".panic",     "f.Panic",
                                          "g.panic.", "h.old.panic"};
  for (const std::string& name : names) writeLog(std::string(kReportsDirectory) + "/" + name);
  // The directory's own listing order is the order of the items.
  std::vector<Text> expectedSources;
  // A directory lists its names in no fixed order, so the expected order is taken from the same
  // file system and not written down.
  const std::vector<std::string> listing = *test_.files().listDirectory(kReportsDirectory);
  for (const std::string& name : listing) {
    if (name == "a.panic" || name == "e.panic" || name == ".panic" || name == "h.old.panic") {
      expectedSources.push_back(
          platform::textFromAscii(std::string(kReportsDirectory) + "/" + name));
    }
  }
  PropertyValue host = hostObject();
  const Dictionary* report = update(host);
  const std::vector<Text> itemNames = namesOf(*report);

  std::vector<Text> panicSources;
  std::size_t wifiIndex = 0;
  for (std::size_t i = 0; i < itemNames.size(); ++i) {
    if (itemNames[i] == u"wifi_log_description") wifiIndex = i;
    if (itemNames[i] == u"panic_log_description") {
      // Each match must stand directly behind the one before: with the wifi log at index w, the
      // first panic item is at w + 1 and the second at w + 2. An item of another kind in between
      // would break the count.
      EXPECT_EQ(i, wifiIndex + 1 + panicSources.size()) << "panic items follow the wifi log";
      panicSources.push_back(*itemAt(*report, i).find(u"path")->text());
    }
  }
  EXPECT_EQ(panicSources, expectedSources);
}

// Names are bytes: one that is not UTF-8 still leads to its file, and its path keeps every
// byte (a lone 0xA5 as U+DCA5).
TEST_F(QZLogsReporterTest, PanicReportsWhoseNamesAreNotUtf8AreReadAllTheSame) {
  const std::string directory = std::string(kReportsDirectory) + "/";
  // The space after \xA5 also ends the escape: a hex escape takes in every hex digit that follows,
  // so "\xA5crash" would swallow the c. On its own, 0xA5 is a UTF-8 continuation byte with nothing
  // to continue.
  writeLog(directory + "\xA5 crash.panic", "bullet\n");
  // 0xE9 opens a three-byte UTF-8 sequence, but a dot follows, so the byte stands alone and comes
  // back as U+DCE9, that is 0xDC00 + 0xE9.
  writeLog(directory + "caf\xE9.panic", "latin\n");
  PropertyValue host = hostObject();
  const Dictionary* report = update(host);
  std::vector<std::pair<Text, Text>> panics;  // path, contents
  for (std::size_t i = 0; i < namesOf(*report).size(); ++i) {
    const Dictionary& item = itemAt(*report, i);
    if (*item.find(u"_name")->text() != u"panic_log_description") continue;
    panics.emplace_back(*item.find(u"path")->text(), *item.find(u"contents")->text());
  }
  // Sorted because the listing order is not fixed. "c" comes before U+DCA5, so the bullet report
  // is panics[1] in the check at the end.
  std::sort(panics.begin(), panics.end());
  const Text prefix = platform::textFromAscii(directory);
  EXPECT_EQ(panics, (std::vector<std::pair<Text, Text>>{
                        {prefix + u"caf\xDCE9.panic", u"latin\n"},
                        {prefix + u"\xDCA5 crash.panic", u"bullet\n"},
                    }));
  // The way back: the text form has to give exactly the bytes the file was created with.
  EXPECT_EQ(platform::encodeFileName(panics[1].first), directory + "\xA5 crash.panic");
}

// A link that another user planted in a reports directory anyone may write gives no item,
// whatever it leads to; a report beside it still gives its own, and a log that root's link in
// root's own directory points elsewhere still gives the target's tail.
TEST_F(QZLogsReporterTest, APanicReportLinkPlantedByAnotherUserGivesNothing) {
  // Giving the link to another owner takes the superuser, so under other users the test is skipped
  // and doesn't fail.
  if (geteuid() != 0) GTEST_SKIP() << "a link of another owner needs the superuser to make";
  constexpr uid_t kNobody = 65534;
  const std::string reports = test_.root().pathOf(kReportsDirectory);
  // Writing this report also creates the directory, which has to exist before its mode is changed
  // and the link is put in.
  writeLog(std::string(kReportsDirectory) + "/real.panic", "panic: cpu 1\n");
  writeLog("/private/shadow", "root:secret\n");
  // Writable by everyone with the sticky bit, the mode /tmp commonly has.
  ASSERT_EQ(chmod(reports.c_str(), 01777), 0);
  const std::string planted = reports + "/shadow.panic";
  ASSERT_EQ(symlink(test_.root().pathOf("private/shadow").c_str(), planted.c_str()), 0);
  // lchown changes the link itself; chown would follow it and change the owner of the target
  // instead.
  ASSERT_EQ(lchown(planted.c_str(), kNobody, kNobody), 0);
  writeLog("/var/log/elsewhere/mail.log", "delivered\n");
  // The counterpart: a link made by the superuser in a directory others can't write. It is
  // relative, so it resolves beside itself to /var/log/elsewhere/mail.log.
  ASSERT_EQ(symlink("elsewhere/mail.log", test_.root().pathOf("var/log/mail.log").c_str()), 0);

  PropertyValue host = hostObject();
  const Dictionary* report = update(host);
  std::vector<std::pair<Text, Text>> files;  // path, contents, of the panic and mail items
  for (std::size_t i = 0; i < namesOf(*report).size(); ++i) {
    const Dictionary& item = itemAt(*report, i);
    const Text name = *item.find(u"_name")->text();
    if (name != u"panic_log_description" && name != u"mail_log_description") continue;
    files.emplace_back(*item.find(u"path")->text(), *item.find(u"contents")->text());
  }
  // The mail item keeps the path of the link while its contents come from the target. There is no
  // entry for shadow.panic, neither an empty one nor one with an error text.
  EXPECT_EQ(files, (std::vector<std::pair<Text, Text>>{
                       {u"/var/log/mail.log", u"delivered\n"},
                       {u"/Library/Logs/DiagnosticReports/real.panic", u"panic: cpu 1\n"},
                   }));
}

TEST_F(QZLogsReporterTest, NoReportsDirectoryGivesNoPanicItems) {
  // The reports directory is never created here, so the scan meets a listing that fails and must
  // add nothing.
  writeLog("/var/log/wifi.log");
  PropertyValue host = hostObject();
  const std::vector<Text> names = namesOf(*update(host));
  EXPECT_EQ(std::count(names.begin(), names.end(), u"panic_log_description"), 0);
}

TEST_F(QZLogsReporterTest, ItemsOfTheBaseClassStayAheadOfThePluginsItems) {
  writeLog("/var/log/mail.log");
  Dictionary earlier;
  earlier.set(u"_name", PropertyValue(u"earlier_description"));
  // Stands for what the host side has already put into the list before the plugin adds its own
  // items.
  PropertyValue host = hostObject(List{PropertyValue(earlier)});
  const std::vector<Text> names = fileNamesOnly(namesOf(*update(host)));
  EXPECT_EQ(names, (std::vector<Text>{u"earlier_description", u"mail_log_description"}));
  // The earlier item has to be first and equal in every key, so the update may append but not
  // rewrite.
  EXPECT_EQ(*host.dictionary()->find(u"_items")->list()->front().dictionary(), earlier);
}

TEST_F(QZLogsReporterTest, AReportWithoutAnItemListStillGetsTheSplitPercentage) {
  // All the logs exist, so there would be plenty to add; it is the lack of a list that keeps them
  // out.
  writeAllLogFiles();
  Dictionary report;
  report.set(u"other", PropertyValue(u"kept"));
  PropertyValue host{report};
  Dictionary* result = update(host);
  ASSERT_EQ(result, host.dictionary());
  // The update doesn't create "_items" by itself, yet the percentage is set all the same.
  EXPECT_EQ(result->keys(), (std::vector<Text>{u"other", u"_splitPercentage"}));
}

TEST_F(QZLogsReporterTest, AnItemsValueThatIsNoListIsLeftAlone) {
  writeAllLogFiles();
  Dictionary report;
  report.set(u"_items", PropertyValue(u"not a list"));
  PropertyValue host{report};
  Dictionary* result = update(host);
  ASSERT_NE(result, nullptr);
  // A value of the wrong kind is neither replaced by a list nor turned into one.
  EXPECT_EQ(*result->find(u"_items"), PropertyValue(u"not a list"));
}

TEST_F(QZLogsReporterTest, NoReportDictionaryGivesNothingButEveryCommandStillRuns) {
  writeAllLogFiles();
  // Each command notes its run in a file of the tree and prints one line.
  const std::string runs = test_.root().pathOf("runs");
  for (const char* command : {"/usr/sbin/nvram", "/usr/sbin/ioreg", "/usr/bin/pmset"}) {
    // Each script appends its own path and arguments, so the file of runs keeps the order in which
    // the commands were started.
    test_.root().writeScript(command, "#!/bin/sh\necho \"$0 $*\" >> '" + runs + "'\necho ok\n");
  }
  PropertyValue host(u"not a dictionary");
  // With no dictionary to fill, the result is null and the host value stays as it was, but the
  // walk isn't cut short.
  EXPECT_EQ(update(host), nullptr);
  EXPECT_EQ(host, PropertyValue(u"not a dictionary"));
  std::ifstream in(runs);
  std::vector<std::string> lines;
  // Cuts the path of the test root and the folders, which change from run to run:
  // ".../usr/sbin/nvram -xp" becomes "/nvram -xp". This holds as long as no argument contains a
  // slash.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.rfind('/')));
  EXPECT_EQ(lines, (std::vector<std::string>{"/nvram -xp", "/ioreg -lxw0", "/pmset -g log"}));
}

// The facts after one update: its "systemLogStore" and "systemLogStorePlace", as texts.
std::pair<Text, Text> storeFactsAfterUpdate(const platform::System& system) {
  // Needs a reporter that is new for each call, as the next check expects no facts yet.
  QZLogsReporter reporter(system);
  EXPECT_EQ(reporter.reportFacts(), nullptr) << "no facts before an update";
  // Has no "_items" list, so no items are kept. The system log searches still run and open the
  // store, which is what fills the facts.
  PropertyValue host{Dictionary{}};
  reporter.updateDictionary(host);
  const PropertyValue* facts = reporter.reportFacts();
  if (facts == nullptr || facts->dictionary() == nullptr) return {u"no facts", u""};
  auto textAt = [&](std::u16string_view key) {
    const PropertyValue* value = facts->dictionary()->find(Text(key));
    return value != nullptr && value->text() != nullptr ? *value->text() : Text(u"(missing)");
  };
  return {textAt(u"systemLogStore"), textAt(u"systemLogStorePlace")};
}

TEST_F(QZLogsReporterTest, TheFactsNameTheStoreTheUpdateRead) {
  const std::string native = test_.root().pathOf("store");
  // The store has to hold a message before it is made the default and opened.
  ASSERT_TRUE(vek::appendMessages(native, {{{"Message", "started"}, {"Time", "1797954397"}}}));
  {
    vek::ScopedDefaultStore store(native);
    EXPECT_EQ(storeFactsAfterUpdate(test_.system()),
              std::pair(Text(u"native"), platform::decodeFileName(native)));
  }
  {
    vek::ScopedDefaultStore none("");
    EXPECT_EQ(storeFactsAfterUpdate(test_.system()), std::pair(Text(u"none"), Text()));
  }
  // Each system log search opens the store on its own: a store opened wins over none, and
  // the first store opened over a later one.
  const std::string other = test_.root().pathOf("other");
  ASSERT_TRUE(vek::appendMessages(other, {{{"Message", "other"}}}));
  // Each pair gives what the first and the second open find, an empty name being an open that
  // yields no store. All three must report `native`: from the second open in the first pair, and
  // from the first open in the other two.
  const std::vector<std::string> sequences[] = {{"", native}, {native, other}, {native, ""}};
  for (const std::vector<std::string>& directories : sequences) {
    SCOPED_TRACE(directories.front() + " then " + directories.back());
    // Declared before the opener that captures it by reference, so it outlives the opener.
    std::size_t opens = 0;
    vek::ScopedDefaultStoreOpener rule([&]() -> vek_object* {
      // Moves one step along the pair with each open. A third open would run past the end, where
      // at() throws.
      const std::string& directory = directories.at(opens++);
      return directory.empty() ? nullptr : vek::releasedOrNull(vek::openNativeStore(directory));
    });
    EXPECT_EQ(storeFactsAfterUpdate(test_.system()),
              std::pair(Text(u"native"), platform::decodeFileName(native)));
    EXPECT_EQ(opens, 2U) << "one open for each system log item";
  }
  // The rest needs journal support; without it the test ends here with the native checks done.
  if (!vek::journalSupported()) return;
  ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
  // A folder whose name is not UTF-8 keeps its byte, as file names do.
  const std::string journal = test_.root().pathOf("journal\xFF");
  test_.root().makeDirectory("journal\xFF");
  // Journal times count microseconds: the same second as the native message, 1797954397, with six
  // more zeros.
  ASSERT_EQ(qztest::writeJournal(journal + "/system.journal",
                                 {{1797954397000000, {{"MESSAGE", "started"}}}}),
            "");
  vek::ScopedDefaultJournal store(journal);
  EXPECT_EQ(storeFactsAfterUpdate(test_.system()),
            std::pair(Text(u"journal"), platform::decodeFileName(journal)));
}

}  // namespace
}  // namespace logs
