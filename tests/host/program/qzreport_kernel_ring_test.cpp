// qzreport's narrowing of the kernel's ring end to end: the real module on a fixture tree
// without a journal or store, whose /dev/kmsg holds records of known levels and times, run
// with the Linux catalogue; the Kernel Log item keeps only the records asked for, its
// coverage line tells what it holds and its lines carry their level's mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/support/child_process.h"
#include "tests/host/support/text_report_sections.h"
#include "tests/support/temp_dir.h"

namespace {

using qztest::ChildResult;

const std::string kBin = QZ_BINARY_DIR "/bin";
const std::string kQzreport = kBin + "/qzreport";
const std::string kFixtureModule = kBin + "/qztest_fixture_root_module.so";

// Booted 2026-12-22 00:40:00 UTC; levels info, err, warning (facility 1), info (facility
// 1), crit, one second apart from the second second on.
constexpr const char* kRecords =
    "6,1,0,-;Linux version 6.1.0-13-amd64\n"
    " SUBSYSTEM=cpu\n"
    "3,2,1500000,-;ata1: failed command: READ FPDMA QUEUED\n"
    "12,3,2000000,-;usb 1-1: device descriptor read/64, error -71\n"
    "14,4,3000000,-;usb 1-1: new high-speed USB device number 3\n"
    "2,5,4000000,-;EXT4-fs error (device sda1): bad block bitmap\n";

TEST(QzreportKernelRingTest, ThePriorityNarrowsTheRingAndItsLinesAreMarked) {
  qztest::TempDir fixture;
  const std::string root = fixture.makeDirectory("root");
  fixture.writeFile("root/dev/kmsg", kRecords);
  fixture.writeFile("root/proc/stat", "cpu  1 2 3\nbtime 1797900000\n");
  qztest::ChildSetup setup;
  setup.environment = {"QZTEST_ROOT=" + root, "TZ=UTC", "LC_ALL=C.UTF-8"};
  const auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--plugin", kFixtureModule, "--catalogue", "linux"});
    return qztest::runChild(kQzreport, arguments, setup);
  };

  const ChildResult narrowed = run({"--priority", "warning", "--coverage"});
  ASSERT_EQ(narrowed.exitStatus, 0) << narrowed.standardError;
  const std::string& report = narrowed.standardOutput;
  EXPECT_NE(report.find("\nNarrowed to:      priority warning or more urgent\n"), std::string::npos)
      << report.substr(0, 1200);
  EXPECT_NE(report.find("\n  Kernel Log: 3 messages, 2026-12-22 00:40:01 UTC to 2026-12-22 "
                        "00:40:04 UTC, all the selection has\n"),
            std::string::npos)
      << report.substr(0, 1200);
  EXPECT_NE(report.find("\nMarks:            E err or more urgent, W warning"), std::string::npos)
      << report.substr(0, 1200);
  EXPECT_EQ(
      qztest::itemContentLines(report, "Kernel Log"),
      (std::vector<std::string>{"E [    1.500000] ata1: failed command: READ FPDMA QUEUED",
                                "W [    2.000000] usb 1-1: device descriptor read/64, error -71",
                                "E [    4.000000] EXT4-fs error (device sda1): bad block bitmap"}))
      << report;

  // Without narrowing or coverage: every record, no marks, no coverage.
  const ChildResult plain = run({});
  ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
  EXPECT_EQ(plain.standardOutput.find("Coverage:"), std::string::npos);
  EXPECT_EQ(
      qztest::itemContentLines(plain.standardOutput, "Kernel Log"),
      (std::vector<std::string>{"[    0.000000] Linux version 6.1.0-13-amd64",
                                "[    1.500000] ata1: failed command: READ FPDMA QUEUED",
                                "[    2.000000] usb 1-1: device descriptor read/64, error -71",
                                "[    3.000000] usb 1-1: new high-speed USB device number 3",
                                "[    4.000000] EXT4-fs error (device sda1): bad block bitmap"}))
      << plain.standardOutput;
}

}  // namespace
