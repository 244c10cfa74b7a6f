// The built qzreport against the built module, in both formats, and its failures: each a
// single line on standard error, a nonzero status and no report left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/system/machine_identity.h"
#include "base/text/utf8.h"
#include "host/redaction/redaction_map.h"
#include "tests/host/support/child_process.h"
#include "tests/host/support/json_reader.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_watch.h"
#include "tests/support/temp_dir.h"

namespace {

using qztest::namesIn;
using qztest::readWholeFile;

namespace fs = std::filesystem;
using qztest::ChildResult;
using qztest::JsonValue;

// QZ_BINARY_DIR is a string literal that the compiler joins with "/bin". The other paths,
// kSeededModule further down among them, are built from kBin, and constants in one source file are
// initialised in the order they are written, so kBin has to stay above them.
const std::string kBin = QZ_BINARY_DIR "/bin";
const std::string kQzreport = kBin + "/qzreport";
const std::string kModule = kBin + "/qzlogs-reporter.so";

// An empty working directory is handed on as it is; tests that use relative paths pass their
// temporary folder. This shortcut takes no environment, signal settings or redirected output:
// tests that need those call qztest::runChild with a ChildSetup.
ChildResult runQzreport(const std::vector<std::string>& arguments,
                        const std::string& workingDirectory = "") {
  return qztest::runChild(kQzreport, arguments, workingDirectory);
}

// The shape every JSON report has, whatever the collectors found on this machine.
void expectJsonReport(const std::string& text) {
  // The whole text must parse as a single value, so a log line or a second report mixed into the
  // output fails here. The ASSERT macros in this helper leave the helper alone and not the calling
  // test, whose later checks still run.
  const std::optional<JsonValue> report = qztest::parseJson(text);
  ASSERT_TRUE(report.has_value()) << "not one JSON value:\n" << text.substr(0, 2000);
  ASSERT_EQ(report->kind, JsonValue::Kind::kObject);
  // The host's header first, then the report dictionary's own keys in their order.
  std::vector<std::u16string> keys;
  for (const qztest::JsonMember& member : report->members) keys.push_back(member.name);
  // Vectors are compared in sequence, so a key that is missing, extra or merely moved fails the
  // test. The names have to change here together with the writer.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"reportHeader", u"_items", u"_splitPercentage"}));
  std::vector<std::u16string> headerKeys;
  for (const qztest::JsonMember& member : report->members.front().value.members) {
    EXPECT_EQ(member.value.kind, JsonValue::Kind::kString) << "header values are texts";
    headerKeys.push_back(member.name);
  }
  // These seven keys belong to a run whose module names its log store and which was given no
  // --catalogue. A module silent about its store gives the first five, and --catalogue adds one
  // more, so reports of those kinds are checked by their own tests and not by this helper.
  EXPECT_EQ(headerKeys, (std::vector<std::u16string>{u"program", u"version", u"hostName",
                                                     u"kernelRelease", u"reportTime",
                                                     u"systemLogStore", u"systemLogStorePlace"}));
  const JsonValue* items = report->member(u"_items");
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->kind, JsonValue::Kind::kArray);
  for (const JsonValue& item : items->elements) {
    EXPECT_EQ(item.kind, JsonValue::Kind::kObject);
  }
  const JsonValue* split = report->member(u"_splitPercentage");
  ASSERT_NE(split, nullptr);
  ASSERT_EQ(split->kind, JsonValue::Kind::kNumber);
  // The number is compared as the text found in the JSON, not as a floating-point value, so 0.20
  // or 0.2000001 would fail although they are equal or close.
  EXPECT_EQ(split->number, "0.2");
}

// The host's own error is one line; the platform's log line of the update, which a machine
// without a system log store writes before it, is not the host's.
std::string withoutPlatformLogLines(const std::string& standardError) {
  // The text is matched with its newline, so removing it takes out a whole line and leaves the
  // newline count right for expectOneErrorLine.
  const std::string logLine = "vek_open_path(NULL, 0) failed\n";
  std::string rest = standardError;
  // Searching from the start again after each removal handles repeated log lines, and the loop
  // ends because the text gets shorter each time. For example the log line followed by "qzreport:
  // x\n" leaves just "qzreport: x\n".
  for (std::size_t at; (at = rest.find(logLine)) != std::string::npos;)
    rest.erase(at, logLine.size());
  return rest;
}

// Checks what the failures have in common and leaves the exact status to the caller, since usage
// errors give 2 and later failures 1. The prefix, the line count and the fragment are tested on
// the filtered text, while a failing check prints the unfiltered standard error so that nothing is
// hidden from the reader.
void expectOneErrorLine(const ChildResult& result, const std::string& fragment) {
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");
  const std::string error = withoutPlatformLogLines(result.standardError);
  EXPECT_TRUE(error.starts_with("qzreport: ")) << result.standardError;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << result.standardError;
  EXPECT_NE(error.find(fragment), std::string::npos) << result.standardError;
}

TEST(QzreportTest, JsonReportOnStandardOutput) {
  // No --plugin is given, so this run also depends on the program finding its module by itself in
  // the build tree.
  const ChildResult result = runQzreport({"--format", "json"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  expectJsonReport(result.standardOutput);
}

TEST(QzreportTest, ExplicitModulePathGivesTheSameShape) {
  // The two options are spelled differently on purpose of coverage: one has its value as a
  // separate argument, the other after an equals sign.
  const ChildResult result = runQzreport({"--plugin", kModule, "--format=json"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  expectJsonReport(result.standardOutput);
}

TEST(QzreportTest, TextIsTheDefaultFormat) {
  const ChildResult result = runQzreport({});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  // The header, the summary, then the items.
  const std::string& text = result.standardOutput;
  EXPECT_TRUE(text.starts_with("Program:          qzreport\nVersion:          ")) << text;
  // Starting the pattern with two newlines requires the blank line that divides the sections, so
  // the word Summary inside an item's contents would not be taken for the heading.
  const std::size_t summary = text.find("\n\nSummary\nItem ");
  const std::size_t items = text.find("\n\nLogs report: ");
  // The order check below cannot replace these two: find gives npos, the largest value, for a
  // missing section, so a report without its items would still pass "summary < items".
  EXPECT_NE(summary, std::string::npos) << text;
  EXPECT_NE(items, std::string::npos) << text;
  EXPECT_LT(summary, items);
  EXPECT_EQ(text.back(), '\n');
}

TEST(QzreportTest, HtmlIsOnePageOnStandardOutputOrInTheOutputFile) {
  qztest::TempDir dir;
  const std::string path = dir.pathOf("report.html");
  const ChildResult toFile = runQzreport({"--format", "html", "--output", path});
  EXPECT_EQ(toFile.exitStatus, 0) << toFile.standardError;
  EXPECT_EQ(toFile.standardOutput, "");
  const ChildResult toStandardOutput = runQzreport({"--format=html"});
  EXPECT_EQ(toStandardOutput.exitStatus, 0) << toStandardOutput.standardError;
  // The file and the standard output come from two runs and carry their own report times, so they
  // are put through the same checks instead of being compared with each other.
  for (const std::string& page : {readWholeFile(path), toStandardOutput.standardOutput}) {
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page.substr(0, 200);
    // Under this policy a browser runs an inline script only if its hash is listed. The match
    // stops at "sha256-" because the hash itself changes with the script's text.
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                        "'none'; script-src 'sha256-"),
              std::string::npos);
    EXPECT_NE(page.find("<table id=\"qz-summary\">"), std::string::npos);
    EXPECT_TRUE(page.ends_with("</script>\n</body>\n</html>\n"));
  }
}

TEST(QzreportTest, OutputFileIsReplacedWholeAndNothingElseIsLeft) {
  qztest::TempDir dir;
  // The file exists beforehand, so any of the old text left in it would make the JSON parse fail.
  const std::string path = dir.writeFile("report.json", "an older report");
  const ChildResult result = runQzreport({"--format", "json", "--output", path});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  expectJsonReport(readWholeFile(path));
  // Listing the folder and comparing the full list catches a temporary file left beside the
  // report, whatever it is called.
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"report.json"});
}

TEST(QzreportTest, ALinkToAReportKeepsBeingALinkAndItsTargetIsReplaced) {
  qztest::TempDir dir;
  const std::string target = dir.writeFile("reports/latest.json", "an older report");
  const std::string link = dir.pathOf("report.json");
  fs::create_symlink(target, link);
  const ChildResult result = runQzreport({"--format", "json", "--output", link});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  // is_symlink looks at the link itself. Had the report been renamed over the link, this would be
  // a regular file and the target would still hold the old text.
  EXPECT_TRUE(fs::is_symlink(link));
  expectJsonReport(readWholeFile(target));
  // The target's folder is listed, not the link's, so that a temporary file left next to the
  // target would show.
  EXPECT_EQ(namesIn(dir.pathOf("reports")), std::vector<std::string>{"latest.json"});
}

TEST(QzreportTest, AnOutputPathThatIsNoFileIsWrittenToNotReplaced) {
  // As /dev/stdout is: a link to something other than a regular file.
  qztest::TempDir dir;
  const std::string link = dir.pathOf("sink");
  // A character device stands in for an output that cannot be replaced by a new file. The link
  // keeps the device's path out of the command line, so the program has to look behind the link to
  // learn what it writes to.
  fs::create_symlink("/dev/null", link);
  const ChildResult result = runQzreport({"--format", "json", "--output", link});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_TRUE(fs::is_symlink(link));
  // When the tests run as root, a rename could really put a regular file in place of the device,
  // so both the link and the device behind it are checked.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"sink"});
}

// Uses lstat, so a link would be described itself and not its target. The check is an EXPECT
// because ASSERT needs a function returning void; after a failure the caller gets the zeroed
// structure. The word struct in the return type is needed, since the function stat hides the type
// of that name.
struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// `qzreport --output /dev/stdout >> combined.log` appends: the descriptor the shell opened is
// written to, never the file behind it replaced.
TEST(QzreportTest, AStandardOutputNameWritesThroughTheDescriptorItself) {
  qztest::TempDir dir;
  // A link of the test's own that leads to /dev/stdout: the program cannot pass this round by
  // comparing the argument with a list of known names.
  const std::string ownLink = dir.pathOf("to-stdout");
  fs::create_symlink("/dev/stdout", ownLink);
  for (const std::string& name :
       {std::string("-"), std::string("/dev/stdout"), std::string("/dev/fd/1"),
        std::string("/proc/self/fd/1"), ownLink}) {
    SCOPED_TRACE(name);
    // The log is written afresh for each name, so one round's report does not stand before the
    // next one's. The status is taken after this and after chmod, which makes it the right base
    // for the comparison below.
    const std::string combined = dir.writeFile("combined.log", "earlier lines\n");
    ASSERT_EQ(chmod(combined.c_str(), 0600), 0);
    const struct stat before = statOf(combined);
    qztest::ChildSetup setup;
    // Opens the child's standard output for appending, as the shell's >> does. The earlier line
    // has to survive, which it would not if the program opened the path anew and truncated it.
    setup.appendStandardOutputTo = combined;
    const ChildResult result =
        qztest::runChild(kQzreport, {"--format", "json", "--output", name}, setup);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const std::string text = readWholeFile(combined);
    ASSERT_TRUE(text.starts_with("earlier lines\n")) << text.substr(0, 200);
    // Skips the 14 bytes of the earlier line; the rest must be one JSON report, so a report
    // written twice or mixed with other output fails.
    expectJsonReport(text.substr(std::string("earlier lines\n").size()));
    const struct stat after = statOf(combined);
    // A file renamed into place would have another inode number, so an unchanged number together
    // with the kept mode shows that the bytes went into the very file that was open.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0600U);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"combined.log", "to-stdout"}));
  }
}

// The protected-links rule at the output path: in a directory others may write to, a link is
// followed only when it is the running user's or the directory owner's. Needs root, to make
// links and directories of other users.
TEST(QzreportTest, ALinkAtTheOutputPathIsFollowedOnlyUnderTheProtectedLinksRule) {
  if (geteuid() != 0) GTEST_SKIP() << "making files of another user needs root";
  // Stands for a user other than root. chown takes the bare number, so no account with it has to
  // exist.
  constexpr uid_t kOther = 65534;
  // A link is followed if its owner is root, who runs the test, or the directory's owner, or if
  // neither group nor others may write to the directory. The second case has mode 0775, and 0775 &
  // 022 is 020, so others may write and the foreign link is refused even without the sticky bit.
  // The last has 0755, where 0755 & 022 is 0, so the same link is followed.
  struct Case {
    const char* name;
    uid_t directoryOwner;
    mode_t directoryMode;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"another user's link in a shared sticky directory", 0, 01777, kOther, false},
      {"another user's link in a group-writable directory", 0, 0775, kOther, false},
      {"our own link in a shared sticky directory", 0, 01777, 0, true},
      {"the directory owner's link in the owner's open directory", kOther, 0777, kOther, true},
      {"another user's link where only the owner writes", 0, 0755, kOther, true},
  };
  const std::string secretText = "root only\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::TempDir dir;
    const std::string secret = dir.writeFile("private/secret", secretText);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string shared = dir.makeDirectory("pub");
    ASSERT_EQ(chown(shared.c_str(), c.directoryOwner, 0), 0);
    // Sets the mode outright, because the one given at creation is cut by the umask, and the group
    // and other write bits decide the outcome here.
    ASSERT_EQ(chmod(shared.c_str(), c.directoryMode), 0);
    const std::string link = shared + "/report.json";
    fs::create_symlink(secret, link);
    // lchown changes the owner of the link itself. Plain chown would follow it and give away the
    // file behind it, leaving the link root's own and the case without meaning.
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, 0), 0);

    const ChildResult result = runQzreport({"--format", "json", "--output", link});
    // These four checks hold whether or not the link is followed: the link stays, the file behind
    // it keeps its mode, and neither folder gains a temporary file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(statOf(secret).st_mode & 07777, 0600U);
    EXPECT_EQ(namesIn(shared), std::vector<std::string>{"report.json"});
    EXPECT_EQ(namesIn(dir.pathOf("private")), std::vector<std::string>{"secret"});
    if (c.followed) {
      EXPECT_EQ(result.exitStatus, 0) << result.standardError;
      expectJsonReport(readWholeFile(secret));
    } else {
      // The message names the link as it was given, not the file it leads to, and the unchanged
      // text shows that the refusal came before any write.
      expectOneErrorLine(result, "refusing to write report to '" + link + "'");
      EXPECT_EQ(readWholeFile(secret), secretText);
    }
  }
}

TEST(QzreportTest, AReplacedFileKeepsItsModeAndWhenRunByRootItsOwner) {
  qztest::TempDir dir;
  const std::string path = dir.writeFile("report.json", "an older report");
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so a replacement
  // made without copying the mode would be noticed.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  // An ordinary user cannot give files away, so the owner and group are changed and checked just
  // for root; the mode is checked in both cases.
  if (root) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  const ChildResult result = runQzreport({"--format", "json", "--output", path});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  expectJsonReport(readWholeFile(path));
  const struct stat after = statOf(path);
  EXPECT_EQ(after.st_mode & 07777, 0640U);
  if (root) {
    EXPECT_EQ(after.st_uid, 65534U);
    EXPECT_EQ(after.st_gid, 65534U);
  }
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"report.json"});
}

// A file another user planted in a directory others may write to passes on neither its owner
// nor its mode: the report replaces it as a new file would be made, root's own.
TEST(QzreportTest, AFilePlantedInASharedDirectoryGivesTheReportNoneOfItsAttributes) {
  if (geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  qztest::TempDir dir;
  const std::string shared = dir.makeDirectory("pub");
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string path = dir.writeFile("pub/report.json", "planted");
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  // The umask can be read only by setting it, so it is set and put back at once. The child
  // inherits the same value, which the mode check below needs.
  const mode_t mask = umask(022);
  umask(mask);
  const ChildResult result = runQzreport({"--format", "json", "--output", path});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  expectJsonReport(readWholeFile(path));
  const struct stat after = statOf(path);
  EXPECT_EQ(after.st_uid, 0U);
  // A new file is asked for with 0666 and loses the umask's bits: with a umask of 022 this gives
  // 0644, unlike the planted 0666.
  EXPECT_EQ(after.st_mode & 07777, 0666U & ~mask);
  EXPECT_EQ(namesIn(shared), std::vector<std::string>{"report.json"});
}

TEST(QzreportTest, AnOutputNameOfTwoHundredFiftyBytesIsWritten) {
  qztest::TempDir dir;
  // 245 letters and the 5 bytes of ".json" make 250, under the usual Linux limit of 255 for one
  // name. The temporary file seen in the signal test is called a dot, the report's name, a dot and
  // more; built like that from this name it would have three bytes left for the rest.
  const std::string name = std::string(245, 'r') + ".json";
  const ChildResult result = runQzreport({"--format", "json", "--output", dir.pathOf(name)});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  expectJsonReport(readWholeFile(dir.pathOf(name)));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
}

// A fixture tree with `count` panic reports of 64 KiB each (one file under many names): a
// report that takes a while to write, for signals to arrive during the write.
std::string treeOfPanicReports(const qztest::TempDir& dir, int count) {
  std::string line = "kernel: worker stalled in queue flush\n";
  std::string bytes;
  while (bytes.size() < 65536) bytes += line;
  // The line has 38 bytes, so the loop stops at 1725 lines or 65550 bytes, and this cuts the text
  // to exactly 64 KiB.
  bytes.resize(65536);
  const std::string first = dir.writeFile("root/Library/Logs/DiagnosticReports/0.panic", bytes);
  // The file written above is number 0, so the links start at 1 and the folder ends up with
  // `count` names. Hard links cost no further space: 1000 names read as about 62 MiB of reports
  // from a single 64 KiB file.
  for (int i = 1; i < count; ++i) {
    fs::create_hard_link(
        first, dir.pathOf("root/Library/Logs/DiagnosticReports/" + std::to_string(i) + ".panic"));
  }
  return dir.pathOf("root");
}

// SIGTERM, SIGINT and SIGHUP during the write of --output remove the temporary file and end
// qzreport by that very signal; the previous report stays whole. The child is stopped as soon
// as the kernel tells of its temporary file, so the signal is known to arrive while it writes;
// a run whose write ended before it could be stopped proves nothing and is made again.
TEST(QzreportTest, ATerminationSignalWhileWritingRemovesTheTemporaryFile) {
  qztest::TempDir fixture;
  const std::string root = treeOfPanicReports(fixture, 1000);
  struct Case {
    const char* name;
    int signal;
    bool ignoredByTheParent;
  } cases[] = {
      {"SIGTERM", SIGTERM, false},
      {"SIGINT", SIGINT, false},
      {"SIGHUP", SIGHUP, false},
      {"SIGHUP that the parent ignores", SIGHUP, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::TempDir dir;
    const std::string path = dir.writeFile("report.txt", "the previous report\n");
    qztest::ChildSetup setup;
    setup.environment = {"QZTEST_ROOT=" + root};
    // An ignored signal stays ignored across exec, so the child starts with this setting, as under
    // nohup. The program is expected to respect it and finish its report.
    if (c.ignoredByTheParent) setup.ignoredSignals = {c.signal};
    std::optional<ChildResult> signalled;
    // A round ends with the first run that was stopped in time, or after ten tries that all
    // finished too early; the assertion after the loop tells the second outcome from a pass.
    for (int attempt = 0; attempt < 10 && !signalled; ++attempt) {
      qztest::RunningChild child(
          kQzreport, {"--plugin", kBin + "/qztest_fixture_root_module.so", "--output", path},
          setup);
      // The temporary file appears in the folder of the output path, under a hidden name made from
      // the report's. Waiting for that name replaces a fixed sleep, which would be too short on
      // one machine and too long on another.
      const std::optional<std::string> temporary =
          qztest::waitForNameStartingWith(dir.path(), ".report.txt.");
      ASSERT_TRUE(temporary.has_value()) << "no temporary file appeared";
      // SIGSTOP cannot be caught or ignored, so the child stays frozen while the test looks at the
      // folder and the answer cannot change between the look and the signal.
      ASSERT_TRUE(child.kill(SIGSTOP));
      if (!fs::exists(dir.pathOf(*temporary))) {
        // The write ended before the stop: let it finish, put the previous report back.
        ASSERT_TRUE(child.kill(SIGCONT));
        child.wait();
        dir.writeFile("report.txt", "the previous report\n");
        continue;
      }
      // The signal is sent while the child is stopped and stays pending; SIGCONT then wakes it to
      // find the signal waiting. In the opposite order the child could finish the write before the
      // signal came.
      ASSERT_TRUE(child.kill(c.signal));
      ASSERT_TRUE(child.kill(SIGCONT));
      signalled = child.wait();
    }
    ASSERT_TRUE(signalled.has_value()) << "every write ended before it could be stopped";
    const ChildResult& result = *signalled;

    if (c.ignoredByTheParent) {
      EXPECT_EQ(result.exitStatus, 0) << result.standardError;
      const std::string text = readWholeFile(path);
      std::size_t sections = 0;
      // Counts the section headings. Moving on by one after each match keeps find from returning
      // the same place again. One section per fixture file means that the signal cut nothing off.
      for (std::size_t at = 0;
           (at = text.find("\n=== Panic Report ===\n", at)) != std::string::npos; ++at) {
        ++sections;
      }
      EXPECT_EQ(sections, 1000U);
    } else {
      // Looks at the signal that ended the child, not at an exit status: a parent such as a shell
      // can tell an interrupted program from a failed one only if it really dies by the signal.
      EXPECT_EQ(result.signal, c.signal) << result.standardError;
      EXPECT_EQ(readWholeFile(path), "the previous report\n");
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"report.txt"});
  }
}

// A parent that ignores SIGCHLD (some service managers and scripts do) would leave the
// children's statuses unreadable; qzreport sets it back to the default before the update, so
// the three command items come out as they do otherwise.
TEST(QzreportTest, AnIgnoredSigchldFromTheParentLosesNoCommandItem) {
  qztest::TempDir fixture;
  // The three scripts stand in for the system tools and print the arguments they were given, so
  // the test sees both that each was run and how.
  fixture.writeScript("root/usr/sbin/nvram", "#!/bin/sh\necho \"variables: $*\"\n");
  fixture.writeScript("root/usr/sbin/ioreg", "#!/bin/sh\necho \"registry: $*\"\n");
  fixture.writeScript("root/usr/bin/pmset", "#!/bin/sh\necho \"power: $*\"\n");
  // Each pair is an item's heading and then the script's output. The source line shows the plain
  // system path although the script lies under the fixture's root, and the output line shows that
  // the command's result was kept.
  const std::vector<std::string> expected = {
      "=== Firmware Variables ===\nSource:        /usr/sbin/nvram -xp\n",     "\nvariables: -xp\n",
      "=== Device Registry ===\nSource:        /usr/sbin/ioreg -lxw0\n",      "\nregistry: -lxw0\n",
      "=== Power Management Log ===\nSource:        /usr/bin/pmset -g log\n", "\npower: -g log\n",
  };
  // The first round, with the default setting, proves that the fixture yields all the expected
  // parts; without it a failure of the second could not be put down to SIGCHLD.
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGCHLD ignored by the parent" : "SIGCHLD at its default");
    qztest::ChildSetup setup;
    setup.environment = {"QZTEST_ROOT=" + fixture.pathOf("root")};
    if (ignored) setup.ignoredSignals = {SIGCHLD};
    const ChildResult result =
        qztest::runChild(kQzreport, {"--plugin", kBin + "/qztest_fixture_root_module.so"}, setup);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    for (const std::string& part : expected) {
      EXPECT_NE(result.standardOutput.find(part), std::string::npos) << part << "\nnot in:\n"
                                                                     << result.standardOutput;
    }
  }
}

TEST(QzreportTest, HelpGoesToStandardOutput) {
  const ChildResult result = runQzreport({"--help"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.standardOutput.starts_with("Usage: qzreport")) << result.standardOutput;
  EXPECT_EQ(result.standardError, "");
}

TEST(QzreportTest, FailuresAreOneLineAndNonzero) {
  qztest::TempDir dir;
  const std::string notAModule = dir.writeFile("not-a-module.so", "just text\n");
  // Status 2 stands for a command line that cannot be understood, status 1 for a module that was
  // asked for correctly but cannot be used.
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string fragment;
  };
  const std::vector<Case> cases = {
      {"unknown option", {"--bogus"}, 2, "unknown option '--bogus'"},
      {"bad format", {"--format", "xml"}, 2, "unknown format 'xml'"},
      {"a file that is no module", {"--plugin", notAModule}, 1, "cannot load reporter module"},
      {"no such module", {"--plugin", dir.pathOf("missing.so")}, 1, "cannot load reporter module"},
      {"a module without the factory",
       {"--plugin", kBin + "/qztest_module_without_factory.so"},
       1,
       "does not export QZCreateReporter"},
      {"a factory that makes nothing",
       {"--plugin", kBin + "/qztest_module_with_null_factory.so"},
       1,
       "made no reporter"},
      // Both modules' factories abort: a refusal that called one would show as a crash.
      {"a module built for another interface",
       {"--plugin", kBin + "/qztest_module_of_another_interface.so"},
       1,
       "was built for another reporter interface than this qzreport's"},
      {"a module that names no interface",
       {"--plugin", kBin + "/qztest_module_without_interface.so"},
       1,
       "does not name the reporter interface it was built for (no QZReporterInterface)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // expectOneErrorLine accepts any nonzero status, so the exact one is compared separately
    // below.
    const ChildResult result = runQzreport(c.arguments);
    expectOneErrorLine(result, c.fragment);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
  }
}

TEST(QzreportTest, ABareModuleNameMeansAFileInTheCurrentDirectory) {
  // The library search path (which includes the program's own directory) is not consulted.
  qztest::TempDir dir;
  // The dynamic loader searches its library path for a name without a slash. The "./" in the
  // expected message shows that the name was made into a path first, so the module in the build
  // folder is not picked up from an empty directory.
  const ChildResult result = runQzreport({"--plugin", "qzlogs-reporter.so"}, dir.path());
  expectOneErrorLine(result, "./qzlogs-reporter.so");

  fs::copy_file(kModule, dir.pathOf("qzlogs-reporter.so"));
  const ChildResult found =
      runQzreport({"--plugin", "qzlogs-reporter.so", "--format", "json"}, dir.path());
  EXPECT_EQ(found.exitStatus, 0) << found.standardError;
  expectJsonReport(found.standardOutput);
}

TEST(QzreportTest, UnwritableOutputLeavesNothingBehind) {
  qztest::TempDir dir;
  {
    SCOPED_TRACE("folder missing");
    // The expected message has no closing quote after the path, so the check does not depend on
    // what follows it. The missing folder must not be created on the way.
    const std::string path = dir.pathOf("missing/report.json");
    expectOneErrorLine(runQzreport({"--output", path}), "cannot write report to '" + path);
    EXPECT_FALSE(fs::exists(dir.pathOf("missing")));
  }
  {
    SCOPED_TRACE("a folder in the way; the temporary file is removed");
    // The folder holds a file, so it can be neither replaced by a rename nor removed as empty. The
    // block after this one shares the temporary folder and expects to find "taken" still there.
    const std::string path = dir.makeDirectory("taken");
    dir.writeFile("taken/inside", "kept");
    expectOneErrorLine(runQzreport({"--format", "json", "--output", path}),
                       "cannot write report to");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(readWholeFile(dir.pathOf("taken/inside")), "kept");
  }
  {
    SCOPED_TRACE("a path ending in a slash");
    expectOneErrorLine(runQzreport({"--output", dir.path() + "/"}), "cannot write report to");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"taken"});
  }
}

TEST(QzreportTest, InstalledLayoutFindsLibraryAndModuleFromTheExecutable) {
  qztest::TempDir prefix;
  const fs::path bin = prefix.makeDirectory("bin");
  // Both macros give a path as seen from bin, which is how the installed program looks for its
  // parts, so the layout is built by putting them after "bin/".
  const fs::path lib = prefix.makeDirectory(std::string("bin/") + QZ_LIB_DIR_FROM_BIN);
  fs::copy_file(kQzreport, bin / "qzreport");
  fs::copy_file(kBin + "/libqzsupport.so.0", lib / "libqzsupport.so.0");
  const std::string installed = (bin / "qzreport").string();

  // Without its module the program says where it looked.
  expectOneErrorLine(qztest::runChild(installed, {}), "no reporter module found");

  // The module comes after the failed run on purpose. That failure shows that the copied program
  // starts with the copied library and does not fall back on the module in the build tree; the
  // success below is then due to this copy.
  const fs::path plugins = prefix.makeDirectory(std::string("bin/") + QZ_PLUGIN_DIR_FROM_BIN);
  fs::copy_file(kModule, plugins / "qzlogs-reporter.so");
  const ChildResult result = qztest::runChild(installed, {"--format", "json"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  expectJsonReport(result.standardOutput);
}

// What the seeded module reports, and must be gone from a redacted report.
const char* const kSeededValues[] = {
    "10.20.30.40",    "fd12:3456:c17:1::5", "192.168.7.21",           "52:54:00:9a:bc:de",
    "S3cretPassw0rd", "billing:",           "j.doe@mail.example.com", "hunter22",
};
// A module with a fixed report of one item that says nothing of a log store, which makes exact
// comparisons possible where the built module's report would depend on the machine.
const std::string kSeededModule = kBin + "/qztest_module_with_seeded_report.so";

// This machine's host name as the redactor finds it, when it has one worth hiding.
std::optional<std::string> hiddenHostName() {
  // Cuts the name at the first dot, so "web1.example.org" becomes "web1"; without a dot, find
  // gives npos and the whole name stays. With no result the caller leaves out its host checks,
  // since an empty name or "localhost" has nothing to hide.
  std::string name = platform::localHostName();
  name = name.substr(0, name.find('.'));
  if (name.empty() || name == "localhost") return std::nullopt;
  return name;
}

// The store lines are what the module says it read: the fixture module's native store in its
// tree, and no line at all from a module that says nothing of a store.
TEST(QzreportTest, TheHeaderNamesTheStoreTheModuleSaysItRead) {
  qztest::TempDir fixture;
  fixture.makeDirectory("root/var/log/vek");
  qztest::ChildSetup setup;
  setup.environment = {"QZTEST_ROOT=" + fixture.pathOf("root")};
  const ChildResult fixtureText =
      qztest::runChild(kQzreport, {"--plugin", kBin + "/qztest_fixture_root_module.so"}, setup);
  ASSERT_EQ(fixtureText.exitStatus, 0) << fixtureText.standardError;
  // The pattern runs on through the blank line to the Summary heading, so it proves that the two
  // store lines are the last of the header and not just somewhere in the text.
  const std::string storeLines =
      "\nSystem log store: native\nStore location:   " + fixture.pathOf("root/var/log/vek") +
      "\n\nSummary\n";
  EXPECT_NE(fixtureText.standardOutput.find(storeLines), std::string::npos)
      << fixtureText.standardOutput.substr(0, 400);

  const ChildResult silentText = runQzreport({"--plugin", kSeededModule});
  ASSERT_EQ(silentText.exitStatus, 0) << silentText.standardError;
  const std::string& text = silentText.standardOutput;
  const std::size_t timeLine = text.find("\nReport time:      ");
  ASSERT_NE(timeLine, std::string::npos) << text;
  // The search starts one past the newline that begins the time line and so finds the one that
  // ends it. That must be the first of the two before Summary; a further header line in between
  // would move them apart.
  EXPECT_EQ(text.find('\n', timeLine + 1), text.find("\n\nSummary\n", timeLine))
      << "the report time is the header's last line:\n"
      << text.substr(0, 400);
  EXPECT_EQ(text.find("System log store"), std::string::npos);
  EXPECT_EQ(text.find("Store location"), std::string::npos);

  const ChildResult silentJson = runQzreport({"--plugin", kSeededModule, "--format", "json"});
  ASSERT_EQ(silentJson.exitStatus, 0) << silentJson.standardError;
  const std::optional<JsonValue> report = qztest::parseJson(silentJson.standardOutput);
  ASSERT_TRUE(report.has_value()) << silentJson.standardOutput;
  const JsonValue* header = report->member(u"reportHeader");
  ASSERT_NE(header, nullptr);
  std::vector<std::u16string> headerKeys;
  for (const qztest::JsonMember& member : header->members) headerKeys.push_back(member.name);
  // The list of expectJsonReport without its two store keys: they are left out altogether, not
  // written with an empty value.
  EXPECT_EQ(headerKeys, (std::vector<std::u16string>{u"program", u"version", u"hostName",
                                                     u"kernelRelease", u"reportTime"}));

  const ChildResult silentPage = runQzreport({"--plugin", kSeededModule, "--format", "html"});
  ASSERT_EQ(silentPage.exitStatus, 0) << silentPage.standardError;
  // Finding the report time first shows that the page has its header, so the missing store entry
  // below is not due to a missing header.
  EXPECT_NE(silentPage.standardOutput.find("<dt>Report time</dt>"), std::string::npos);
  EXPECT_EQ(silentPage.standardOutput.find("<dt>System log store</dt>"), std::string::npos);
}

TEST(QzreportTest, WithoutRedactionTheSeededValuesAreThere) {
  // The counterpart of the redaction tests: that a value is absent from a redacted report means
  // something only because this run shows it in the plain one.
  const ChildResult result = runQzreport({"--plugin", kSeededModule});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  for (const char* seed : kSeededValues) {
    EXPECT_NE(result.standardOutput.find(seed), std::string::npos) << seed;
  }
}

TEST(QzreportTest, NdjsonIsOneLinePerItemOfTheJsonReportWithItsHostAndTime) {
  const ChildResult json = runQzreport({"--plugin", kSeededModule, "--format", "json"});
  const ChildResult lines = runQzreport({"--plugin", kSeededModule, "--format", "ndjson"});
  ASSERT_EQ(json.exitStatus, 0) << json.standardError;
  ASSERT_EQ(lines.exitStatus, 0) << lines.standardError;
  const std::optional<JsonValue> report = qztest::parseJson(json.standardOutput);
  ASSERT_TRUE(report.has_value());
  const JsonValue* header = report->member(u"reportHeader");
  const JsonValue* items = report->member(u"_items");
  ASSERT_TRUE(header != nullptr && items != nullptr);
  // The seeded report has one item, which is why the line count below is 1; a second item in that
  // module would need both numbers changed.
  ASSERT_EQ(items->elements.size(), 1U);
  ASSERT_TRUE(lines.standardOutput.ends_with("\n"));
  ASSERT_EQ(std::count(lines.standardOutput.begin(), lines.standardOutput.end(), '\n'), 1);
  // Drops the final newline, so that the JSON value of the line is parsed by itself.
  const std::optional<JsonValue> line = qztest::parseJson(
      std::string_view(lines.standardOutput).substr(0, lines.standardOutput.size() - 1));
  ASSERT_TRUE(line.has_value()) << lines.standardOutput;
  EXPECT_EQ(line->member(u"hostName")->string, header->member(u"hostName")->string);
  // The two formats come from separate runs whose times may differ, so for the time just its type
  // is compared, while the host name and the item must be equal.
  EXPECT_EQ(line->member(u"reportTime")->kind, JsonValue::Kind::kString);
  EXPECT_EQ(line->member(u"itemNumber")->number, "1");
  const JsonValue* item = line->member(u"item");
  ASSERT_NE(item, nullptr);
  for (const char16_t* key : {u"_name", u"source", u"contents"}) {
    EXPECT_EQ(item->member(key)->string, items->elements[0].member(key)->string);
  }
}

TEST(QzreportTest, ASavedJsonReportIsWrittenAgainInEveryFormatAsItWasMade) {
  qztest::TempDir dir;
  const std::string saved = dir.pathOf("report.json");
  // The reports below are all made from this saved file, with no --plugin given.
  ASSERT_EQ(
      runQzreport({"--plugin", kSeededModule, "--format", "json", "--output", saved}).exitStatus,
      0);
  // JSON again: the same bytes, from a relative name too.
  const ChildResult json =
      runQzreport({"--from-json", "report.json", "--format", "json"}, dir.path());
  EXPECT_EQ(json.exitStatus, 0) << json.standardError;
  // Equal bytes include the report time, so the header is taken over from the saved file and not
  // made anew for this run.
  EXPECT_EQ(json.standardOutput, readWholeFile(saved));
  const ChildResult page =
      runQzreport({"--from-json", saved, "--format", "html", "--output", dir.pathOf("r.html")});
  EXPECT_EQ(page.exitStatus, 0) << page.standardError;
  EXPECT_NE(readWholeFile(dir.pathOf("r.html")).find("<table id=\"qz-summary\">"),
            std::string::npos);
  const ChildResult text = runQzreport({"--from-json", saved});
  EXPECT_EQ(text.exitStatus, 0) << text.standardError;
  EXPECT_NE(text.standardOutput.find("Logs report: 1 item"), std::string::npos);

  // Keeping 40 bytes leaves offsets 0 to 39, so the parser runs out of input at offset 40, the
  // number the message has to give.
  dir.writeFile("cut.json", readWholeFile(saved).substr(0, 40));
  expectOneErrorLine(runQzreport({"--from-json", dir.pathOf("cut.json")}),
                     "cannot read the report '" + dir.pathOf("cut.json") + "': at byte 40: ");
  expectOneErrorLine(runQzreport({"--from-json", dir.pathOf("none.json")}),
                     "': cannot read the file");
}

TEST(QzreportTest, TheIndexOfAFolderIsWrittenQuietlyAndAMissingFolderIsOneError) {
  qztest::TempDir dir;
  dir.makeDirectory("fleet/web-1");
  ASSERT_EQ(runQzreport({"--plugin", kSeededModule, "--format", "json", "--output",
                         dir.pathOf("fleet/web-1/report.json")})
                .exitStatus,
            0);
  // A report cut off after its first key. It must be counted in the index as a damaged machine
  // without making the whole run fail.
  dir.writeFile("fleet/web-2/report.json", "{\"reportHeader\": ");
  const ChildResult index = runQzreport({"--index", "fleet"}, dir.path());
  EXPECT_EQ(index.exitStatus, 0) << index.standardError;
  EXPECT_EQ(index.standardOutput, "");
  EXPECT_EQ(index.standardError, "");
  // The index is written in two forms into the folder itself, and a page is added beside the
  // readable report of web-1.
  EXPECT_EQ(namesIn(dir.pathOf("fleet")),
            (std::vector<std::string>{"index.html", "index.json", "web-1", "web-2"}));
  EXPECT_EQ(namesIn(dir.pathOf("fleet/web-1")),
            (std::vector<std::string>{"report.html", "report.json"}));
  const std::optional<JsonValue> summary =
      qztest::parseJson(readWholeFile(dir.pathOf("fleet/index.json")));
  ASSERT_TRUE(summary.has_value());
  const JsonValue* machines = summary->member(u"machines");
  ASSERT_NE(machines, nullptr);
  ASSERT_EQ(machines->elements.size(), 2U);
  // The damaged report is web-2's, yet it comes first: the index does not simply follow the folder
  // names.
  EXPECT_EQ(machines->elements[0].member(u"state")->string, u"damaged");
  EXPECT_EQ(machines->elements[1].member(u"page")->string, u"web-1/report.html");

  expectOneErrorLine(runQzreport({"--index", dir.pathOf("missing")}), "cannot list the folder");
}

TEST(QzreportTest, ARedactedReportHoldsNoneOfTheMachinesNamesOrSecretsInAnyFormat) {
  for (const char* format : {"text", "json", "html", "ndjson"}) {
    SCOPED_TRACE(format);
    const ChildResult result =
        runQzreport({"--plugin", kSeededModule, "--redact", "--format", format});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    for (const char* seed : kSeededValues) {
      EXPECT_EQ(result.standardOutput.find(seed), std::string::npos) << seed;
    }
    if (const std::optional<std::string> host = hiddenHostName()) {
      EXPECT_EQ(result.standardOutput.find(" " + *host + " "), std::string::npos) << *host;
      EXPECT_NE(result.standardOutput.find(" host-1 sshd[1201]"), std::string::npos);
      // The report header's host name, as each format writes it.
      for (const std::string& shown :
           {"Host name:        " + *host + "\n", "\"hostName\": \"" + *host + "\"",
            "<dd>" + *host + "</dd>", "\"hostName\":\"" + *host + "\""}) {
        EXPECT_EQ(result.standardOutput.find(shown), std::string::npos) << shown;
      }
    }
  }
}

TEST(QzreportTest, TheRedactionMapIsPrivateAndRestoresTheSeededValues) {
  qztest::TempDir dir;
  const std::string map = dir.pathOf("map.tsv");
  const mode_t mask = umask(0);  // the child's umask: nothing taken away
  const ChildResult result = runQzreport({"--plugin", kSeededModule, "--redact-map", map});
  // Put back before the first assertion, which could leave the test early and let the wide umask
  // leak into later tests. With a umask of 0 the 0600 below must come from the program itself, as
  // nothing else takes bits away.
  umask(mask);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  struct stat attributes {};
  ASSERT_EQ(stat(map.c_str(), &attributes), 0);
  EXPECT_EQ(attributes.st_mode & 07777, 0600u);
  // Reading the map with the redactor's own parser checks that the file can be used again, not
  // just that it holds the values.
  const auto replacements = redact::readMappingText(readWholeFile(map));
  ASSERT_TRUE(replacements.has_value()) << readWholeFile(map);
  for (const char* seed : kSeededValues) {
    if (std::string_view(seed).ends_with(':')) continue;  // the URL's user, mapped without it
    const bool mapped = std::any_of(replacements->begin(), replacements->end(), [&](const auto& r) {
      return r.original == platform::textFromAscii(seed) &&
             result.standardOutput.find(platform::encodeUtf8Lossy(r.standIn)) != std::string::npos;
    });
    EXPECT_TRUE(mapped) << seed;
  }
}

TEST(QzreportTest, ADryRunListsWhatWouldBeReplacedWithoutTheValuesUnlessAsked) {
  const ChildResult dry = runQzreport({"--plugin", kSeededModule, "--redact-dry-run"});
  ASSERT_EQ(dry.exitStatus, 0) << dry.standardError;
  EXPECT_TRUE(dry.standardOutput.starts_with("category\treplaced\tdistinct\tfirst places\n"))
      << dry.standardOutput;
  // The columns are category, replacements and distinct values, so "ipv4 2 2" means two addresses
  // replaced once each. The newline in front ties the match to the start of a line, and the tab
  // after it keeps 2 from matching 20.
  for (const char* line : {"\nipv4\t2\t2\t", "\nsecret\t2\t2\t", "\nemail\t1\t1\t"}) {
    EXPECT_NE(dry.standardOutput.find(line), std::string::npos) << line << dry.standardOutput;
  }
  EXPECT_NE(dry.standardOutput.find("_items[0].contents line 1"), std::string::npos);
  for (const char* seed : kSeededValues) {
    EXPECT_EQ(dry.standardOutput.find(seed), std::string::npos) << seed;
  }
  const ChildResult shown = runQzreport({"--plugin", kSeededModule, "--redact-dry-run=values"});
  ASSERT_EQ(shown.exitStatus, 0) << shown.standardError;
  // With "=values" the pairs are shown. hunter22 carries number 2, in keeping with the two
  // distinct secrets counted above.
  EXPECT_NE(shown.standardOutput.find("(hunter22 -> [secret-2])"), std::string::npos)
      << shown.standardOutput;
}

TEST(QzreportTest, TheSitesWordsAreHiddenAndABadSettingsFileStopsTheRun) {
  qztest::TempDir dir;
  dir.writeFile("site.d/10-words.conf",
                "[redaction]\nwords = [\"dhcpd\"]\nallow = [\"hunter22\"]\n");
  const ChildResult result = runQzreport({"--plugin", kSeededModule, "--redact-config",
                                          dir.pathOf("site.d"), "--redact-words", "app"});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput.find("dhcpd["), std::string::npos);
  EXPECT_NE(result.standardOutput.find(" word-1[700]"), std::string::npos) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find(" word-2[4410]"), std::string::npos);
  // The allowed value stays readable although it is one of the secrets replaced in the other
  // tests.
  EXPECT_NE(result.standardOutput.find("token=hunter22"), std::string::npos);

  // Added next to the good file: one bad file in the folder stops the run, and no report is made
  // with half of the settings. The value is a string where a list is needed, and it stands on the
  // second line, hence ":2:" in the message.
  dir.writeFile("site.d/20-bad.conf", "[redaction]\nwords = \"one\"\n");
  expectOneErrorLine(
      runQzreport({"--plugin", kSeededModule, "--redact-config", dir.pathOf("site.d")}),
      "redaction settings: " + dir.pathOf("site.d/20-bad.conf") +
          ":2: redaction.words is not a list");
  // The parenthesis is never closed, so the pattern is no valid regular expression, and the error
  // names the option it came from.
  expectOneErrorLine(runQzreport({"--plugin", kSeededModule, "--redact-pattern", "a("}),
                     "option --redact-pattern: ");
  expectOneErrorLine(
      runQzreport({"--plugin", kSeededModule, "--redact-config", dir.pathOf("missing.conf")}),
      "redaction settings: ");
}

TEST(QzreportTest, AReportNestedDeeperThanTheWalkersMayGoIsRefusedInOneLine) {
  const std::string deep = kBin + "/qztest_module_with_deep_report.so";
  // Text, JSON and redaction each walk the report, so the limit has to be met before whichever of
  // them is asked for. The empty entry stands for the default text format.
  for (const std::vector<std::string>& extra :
       std::vector<std::vector<std::string>>{{}, {"--format", "json"}, {"--redact"}}) {
    std::vector<std::string> arguments = {"--plugin", deep};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const ChildResult result = runQzreport(arguments);
    EXPECT_EQ(result.exitStatus, 1);
    expectOneErrorLine(result, "the reporter's report nests deeper than 256 levels");
  }
}

TEST(QzreportTest, TheRedactionMapAndTheReportAreNeverOneFile) {
  qztest::TempDir dir;
  dir.makeDirectory("reports");
  fs::create_directory_symlink(dir.pathOf("reports"), dir.pathOf("linked"));
  // The link's target is read from the link's own folder and so means reports/report.txt. That
  // file does not exist yet, so the program cannot find the clash by comparing inode numbers; it
  // has to work out where both paths lead.
  fs::create_symlink("report.txt", dir.pathOf("reports/alias.txt"));  // dangling, relative
  const struct {
    const char* name;
    std::string map;
    std::string output;
  } cases[] = {
      {"one name", "reports/report.txt", "reports/report.txt"},
      {"two spellings", "reports/report.txt", "./reports//report.txt"},
      {"through a linked folder", "linked/report.txt", "reports/report.txt"},
      {"a map named by a link to where the report goes", "reports/alias.txt", "reports/report.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult result = runQzreport(
        {"--plugin", kSeededModule, "--redact-map", c.map, "--output", c.output}, dir.path());
    // Status 2 marks this as an error in the options, and the missing report file shows that it is
    // found before anything is written.
    EXPECT_EQ(result.exitStatus, 2);
    expectOneErrorLine(result, "options --redact-map and --output name one file (see --help)");
    EXPECT_FALSE(fs::exists(dir.pathOf("reports/report.txt")));
  }
  // Beside each other, both are written.
  const ChildResult apart = runQzreport(
      {"--plugin", kSeededModule, "--redact-map", "linked/map.tsv", "--output", "reports/r.txt"},
      dir.path());
  EXPECT_EQ(apart.exitStatus, 0) << apart.standardError;
  EXPECT_TRUE(readWholeFile(dir.pathOf("reports/map.tsv")).starts_with("category\t"));
  EXPECT_FALSE(readWholeFile(dir.pathOf("reports/r.txt")).empty());
}

TEST(QzreportTest, TheRedactionMapIsNeverWrittenOverAnything) {
  qztest::TempDir dir;
  const std::string existing = dir.writeFile("map.tsv", "kept");
  const std::string report = dir.pathOf("report.txt");
  // "File exists" is the system's text for EEXIST, the error of a create that insists on a new
  // file. The report has a path of its own and could have been written, so its absence shows that
  // a failed map stops the whole run.
  expectOneErrorLine(
      runQzreport({"--plugin", kSeededModule, "--redact-map", existing, "--output", report}),
      "redaction map: cannot write '" + existing + "': File exists");
  EXPECT_EQ(readWholeFile(existing), "kept");
  EXPECT_FALSE(fs::exists(report));  // no report goes out without its map

  const std::string link = dir.pathOf("dangling");
  // A create that insists on a new file does not follow a link in the last place of the path, so
  // it fails here too, although nothing exists behind the link. The target must not have come into
  // being.
  fs::create_symlink(dir.pathOf("target"), link);
  expectOneErrorLine(runQzreport({"--plugin", kSeededModule, "--redact-map", link}), "File exists");
  EXPECT_FALSE(fs::exists(dir.pathOf("target")));
}

}  // namespace

namespace {

TEST(QzreportTest, TheCatalogueChosenIsNamedInTheHeaderAndOnlyThen) {
  // Runs the program and gives back the header's catalogue, or nullopt when the key is missing.
  // The checks inside are EXPECTs, since ASSERT cannot be used in a function that returns a value;
  // the null tests then keep a report that failed to parse from being read. The string is copied
  // out because the parsed report ends with the call.
  const auto catalogueOf = [](const std::vector<std::string>& arguments) {
    const ChildResult result = runQzreport(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const std::optional<JsonValue> report = qztest::parseJson(result.standardOutput);
    EXPECT_TRUE(report.has_value()) << result.standardOutput.substr(0, 400);
    const JsonValue* header = report ? report->member(u"reportHeader") : nullptr;
    const JsonValue* catalogue = header != nullptr ? header->member(u"catalogue") : nullptr;
    return catalogue != nullptr ? std::optional(catalogue->string) : std::nullopt;
  };
  // The key depends on the option being given, not on its value: without it there is none, while
  // naming "standard" outright does write one.
  EXPECT_EQ(catalogueOf({"--format", "json"}), std::nullopt);
  EXPECT_EQ(catalogueOf({"--format", "json", "--catalogue", "linux"}), u"linux");
  EXPECT_EQ(catalogueOf({"--format", "json", "--catalogue", "standard"}), u"standard");

  const ChildResult text = runQzreport({"--catalogue=linux"});
  ASSERT_EQ(text.exitStatus, 0) << text.standardError;
  EXPECT_NE(text.standardOutput.find("\nCatalogue:        linux\n"), std::string::npos)
      << text.standardOutput.substr(0, 600);
  EXPECT_EQ(runQzreport({}).standardOutput.find("Catalogue:"), std::string::npos);
}

TEST(QzreportTest, TheLinuxCatalogueIsWrittenInEveryFormatAndRedacted) {
  for (const char* format : {"text", "json", "html", "ndjson"}) {
    SCOPED_TRACE(format);
    // The items come from the machine the test runs on, so their contents cannot be compared. The
    // test asks for success and some output in each format, and for JSON also that redaction
    // leaves the value parseable and the catalogue's name as it was.
    const ChildResult result =
        runQzreport({"--catalogue", "linux", "--redact", "--format", format});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_FALSE(result.standardOutput.empty());
    if (std::string_view(format) == "json") {
      const std::optional<JsonValue> report = qztest::parseJson(result.standardOutput);
      ASSERT_TRUE(report.has_value());
      ASSERT_NE(report->member(u"_items"), nullptr);
      EXPECT_EQ(report->member(u"reportHeader")->member(u"catalogue")->string, u"linux");
    }
  }
}

}  // namespace
