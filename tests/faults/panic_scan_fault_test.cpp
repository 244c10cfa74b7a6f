// A panic report that goes away between the listing of the reports directory and its read:
// it yields nothing, and every other report still yields its item, in listing order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/text/utf8.h"
#include "platform/vek/default_store.h"
#include "reporter/qz_logs_reporter.h"
#include "tests/support/changing_file_system.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

constexpr const char* kReports = "/Library/Logs/DiagnosticReports";
const std::vector<std::string> kReportNames = {"a.panic", "b.panic", "c.panic"};
// Has to be one of kReportNames: every change acts on this file, and the expected paths are the
// listing without it.
constexpr const char* kVanishing = "b.panic";

struct VanishCase {
  const char* name;
  std::function<void(const std::string&)> change;  // given the report's path on this machine
};

// The "path" of every panic item of one update, in item order.
std::vector<Text> panicPaths(const platform::System& system) {
  qz::Dictionary report;
  report.set(u"_items", qz::List{});
  qz::PropertyValue host(std::move(report));
  QZLogsReporter reporter(system);
  const qz::Dictionary* result = reporter.updateDictionary(host);
  std::vector<Text> paths;
  // A null result becomes an empty list, which the caller's comparison reports as a failure
  // because two paths are expected there.
  if (result == nullptr) return paths;
  for (const qz::PropertyValue& item : *result->find(u"_items")->list()) {
    const qz::Dictionary& fields = *item.dictionary();
    if (*fields.find(u"_name")->text() != u"panic_log_description") continue;
    const qz::PropertyValue* contents = fields.find(u"contents");
    // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one; the path is still recorded.
    EXPECT_NE(contents, nullptr) << "a panic item without its contents";
    paths.push_back(*fields.find(u"path")->text());
  }
  return paths;
}

TEST(PanicScanFaultTest, AReportGoneAfterTheListingYieldsNothingAndTheOthersTheirItems) {
  const std::vector<VanishCase> cases = {
      {"deleted", [](const std::string& path) { std::filesystem::remove(path); }},
      {"moved away", [](const std::string& path) { std::filesystem::rename(path, path + ".old"); }},
      {"replaced by a directory",
       [](const std::string& path) {
         // The file has to go first, because a directory cannot be created under a name that a
         // regular file holds.
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       }},
      {"replaced by a dangling link",
       [](const std::string& path) {
         std::filesystem::remove(path);
         // The target is relative, so it resolves beside the link, where nothing is called "gone":
         // the name still exists but opening it fails.
         std::filesystem::create_symlink("gone", path);
       }},
  };
  for (const VanishCase& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::TestSystem test;
    // No store of the machine's may reach the report.
    vek::ScopedDefaultStore store(test.root().pathOf("vek"));
    for (const std::string& name : kReportNames) {
      test.root().writeFile(std::string(kReports) + "/" + name, "panic: " + name + "\n");
    }
    // Taken from the unwrapped file system before the change, so the hook below does not run for
    // it and its order sets the expected order, with no assumption that names come sorted.
    const std::vector<std::string> listing = *test.files().listDirectory(kReports);

    qztest::ChangingFileSystem files(test.files());
    std::string listed;
    // The change runs once the names have been handed out, so the reporter goes on to read b.panic
    // from a listing that is already stale.
    files.afterListing = [&](const std::string& directory) {
      listed = directory;
      c.change(test.files().hostPath(directory) + "/" + kVanishing);
    };
    const platform::System system = test.systemWith(files);

    // For a listing of a, b, c this holds the full paths of a.panic and c.panic.
    std::vector<Text> expected;
    for (const std::string& name : listing) {
      if (name != kVanishing) {
        expected.push_back(platform::textFromAscii(std::string(kReports) + "/" + name));
      }
    }
    EXPECT_EQ(panicPaths(system), expected);
    // Shows that the hook ran, and for the reports directory; the reporter asks for it with a
    // trailing slash, which kReports lacks.
    EXPECT_EQ(listed, std::string(kReports) + "/");
  }
}

}  // namespace
}  // namespace logs
