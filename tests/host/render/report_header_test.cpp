// The report header: each fact read through its source, and the store the default-store
// rule picks named with the place of its files.
#include "host/render/report_header.h"

#include <gtest/gtest.h>

#include "platform/vek/journal_store.h"
#include "tests/support/journal_files.h"
#include "tests/support/temp_dir.h"

namespace qz {
namespace {

// 2026-12-22 15:46:37.75 UTC: the header shows whole seconds.
constexpr Date kTaken{1797954397.75};

constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";

// Sources over `root`: journal directories, the machine id and the native directory inside
// it (made only when a case asks for them), a fixed machine and a fixed clock.
HeaderSources sourcesIn(const qztest::TempDir& root) {
  HeaderSources sources;
  sources.machine = [] {
    // A host name that is not UTF-8 keeps its byte as a lone surrogate, as file names do.
    return platform::MachineNames{"build-7\xFF", "6.1.0-27-amd64"};
  };
  sources.now = [] { return kTaken; };
  sources.storePlaces.journalDirectories = {root.pathOf("var/log/journal"),
                                            root.pathOf("run/log/journal")};
  sources.storePlaces.machineIdFile = root.pathOf("etc/machine-id");
  sources.storePlaces.nativeDirectory = root.pathOf("var/log/vek");
  return sources;
}

std::u16string textOf(const std::string& path) { return std::u16string(path.begin(), path.end()); }

TEST(ReportHeaderTest, TheMachineTheTimeAndTheProgramComeFromTheirSources) {
  qztest::TempDir root;
  const ReportHeader header = gatherReportHeader(sourcesIn(root));
  EXPECT_EQ(header.program, u"qzreport");
  EXPECT_TRUE(header.version.starts_with(u"" QZ_TEST_VERSION)) << "the version --version gives";
  EXPECT_EQ(header.hostName, u"build-7\xDCFF");
  EXPECT_EQ(header.kernelRelease, u"6.1.0-27-amd64");
  EXPECT_EQ(header.reportTime, u"2026-12-22T15:46:37Z");
}

TEST(ReportHeaderTest, TheStoreIsTheOneTheDefaultStoreRulePicks) {
  qztest::TempDir root;
  EXPECT_EQ(gatherReportHeader(sourcesIn(root)).systemLogStore, u"none");
  EXPECT_EQ(gatherReportHeader(sourcesIn(root)).systemLogStorePlace, u"");

  root.makeDirectory("var/log/vek");
  EXPECT_EQ(gatherReportHeader(sourcesIn(root)).systemLogStore, u"native");
  EXPECT_EQ(gatherReportHeader(sourcesIn(root)).systemLogStorePlace,
            textOf(root.pathOf("var/log/vek")));

  if (!vek::journalSupported()) GTEST_SKIP() << "a build without the journal never picks it";
  // A journal with an entry in this machine's folder wins over the native store; its
  // place is the folder that holds its files.
  root.writeFile("etc/machine-id", std::string(kMachineId) + "\n");
  const std::string folder = root.pathOf(std::string("run/log/journal/") + kMachineId);
  root.makeDirectory(std::string("run/log/journal/") + kMachineId);
  ASSERT_EQ(qztest::writeJournal(folder + "/system.journal",
                                 {{1797954397000000, {{"MESSAGE", "started"}}}}),
            "");
  const ReportHeader header = gatherReportHeader(sourcesIn(root));
  EXPECT_EQ(header.systemLogStore, u"journal");
  EXPECT_EQ(header.systemLogStorePlace, textOf(folder));
}

TEST(ReportHeaderTest, TheFieldTableCoversEveryFieldOnce) {
  ReportHeader header;
  for (const HeaderField& field : kHeaderFields) {
    EXPECT_TRUE((header.*field.text).empty()) << field.label << " named twice";
    header.*field.text = std::u16string(field.key);
  }
  EXPECT_EQ(header, (ReportHeader{u"program", u"version", u"hostName", u"kernelRelease",
                                  u"reportTime", u"systemLogStore", u"systemLogStorePlace"}));
}

}  // namespace
}  // namespace qz
