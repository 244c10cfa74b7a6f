// One catalogue entry, or one panic report, whose collection throws (an allocation that fails,
// or any other exception from below): that entry gives no item and every other entry still
// gives its own, in catalogue order. The faults come from thin wrappers over the real file
// system and process launcher that throw for one chosen path.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/text/utf8.h"
#include "platform/mobrey/mobrey_testing.h"
#include "platform/vek/default_store.h"
#include "reporter/qz_logs_reporter.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using Thrower = std::function<void()>;

const Thrower kBadAlloc = [] { throw std::bad_alloc(); };
const Thrower kRuntimeError = [] { throw std::runtime_error("injected"); };

// Which call throws, and for which path (an executable for kRun).
enum class Call { kAttributes, kRead, kList, kRun };

struct Fault {
  Call call;
  std::string path;
  Thrower thrower;
};

// The real file system, but the chosen call throws for the chosen path.
class ThrowingFileSystem : public platform::FileSystem {
 public:
  ThrowingFileSystem(const platform::FileSystem& real, const Fault& fault)
      : real_(real), fault_(fault) {}

  std::string homeDirectory() const override { return real_.homeDirectory(); }
  std::optional<platform::FileAttributes> attributesOfResolvedPath(
      const std::string& path) const override {
    maybeThrow(Call::kAttributes, path);
    return real_.attributesOfResolvedPath(path);
  }
  std::optional<std::string> readFromOffset(const std::string& path, std::uint64_t offset,
                                            std::uint64_t maxBytes) const override {
    maybeThrow(Call::kRead, path);
    return real_.readFromOffset(path, offset, maxBytes);
  }
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) const override {
    maybeThrow(Call::kList, path);
    return real_.listDirectory(path);
  }

 private:
  void maybeThrow(Call call, const std::string& path) const {
    if (call == fault_.call && path == fault_.path) fault_.thrower();
  }

  const platform::FileSystem& real_;
  const Fault& fault_;
};

// The real process launcher, but starting the chosen executable throws.
class ThrowingProcessLauncher : public platform::ProcessLauncher {
 public:
  ThrowingProcessLauncher(platform::ProcessLauncher& real, const Fault& fault)
      : real_(real), fault_(fault) {}

  std::optional<platform::ProcessOutcome> run(const std::string& executable,
                                              const std::vector<std::string>& arguments,
                                              platform::OutputSink& output) override {
    if (fault_.call == Call::kRun && executable == fault_.path) fault_.thrower();
    return real_.run(executable, arguments, output);
  }

 private:
  platform::ProcessLauncher& real_;
  const Fault& fault_;
};

constexpr const char* kReports = "/Library/Logs/DiagnosticReports";

// Every item of one update as (name key, source), in item order.
using ItemList = std::vector<std::pair<Text, Text>>;

ItemList itemsOf(const platform::System& system) {
  qz::Dictionary report;
  report.set(u"_items", qz::List{});
  qz::PropertyValue host(std::move(report));
  QZLogsReporter reporter(system);
  const qz::Dictionary* result = reporter.updateDictionary(host);
  ItemList items;
  if (result == nullptr) return items;
  for (const qz::PropertyValue& item : *result->find(u"_items")->list()) {
    const qz::Dictionary& fields = *item.dictionary();
    items.emplace_back(*fields.find(u"_name")->text(), *fields.find(u"source")->text());
  }
  return items;
}

class WalkFaultTest : public ::testing::Test {
 protected:
  WalkFaultTest()
      : store_(test_.root().pathOf("vek")),
        diagnostics_(platform::textFromAscii(test_.root().pathOf("diagnostics"))) {
    for (const char* log : {"/var/log/mail.log", "/var/log/install.log", "/var/log/wifi.log"}) {
      test_.root().writeFile(log, std::string("a line of ") + log + "\n");
    }
    for (const char* name : {"a.panic", "b.panic", "c.panic"}) {
      test_.root().writeFile(std::string(kReports) + "/" + name, "panic: cpu 0\n");
    }
    for (const char* command : {"/usr/sbin/nvram", "/usr/sbin/ioreg", "/usr/bin/pmset"}) {
      test_.root().writeScript(command, "#!/bin/sh\nprintf 'ran %s\\n' \"$0\"\n");
    }
  }

  qztest::TestSystem test_;
  vek::ScopedDefaultStore store_;
  mobrey::testing::ScopedDiagnosticMessagesDirectory diagnostics_;
};

TEST_F(WalkFaultTest, AnEntryThatThrowsGivesNoItemAndEveryOtherEntryItsOwn) {
  const ItemList whole = itemsOf(test_.system());
  // The report listed first, so that reports after it are there to be lost.
  const std::string firstReport =
      std::string(kReports) + "/" + test_.files().listDirectory(kReports)->front();
  struct Case {
    const char* name;
    Fault fault;
    std::vector<Text> lostSources;  // the items the fault takes away, by source
  };
  const std::vector<Case> cases = {
      {"allocation fails reading a log file",
       {Call::kRead, "/var/log/mail.log", kBadAlloc},
       {u"/var/log/mail.log"}},
      {"exception taking a log file's attributes",
       {Call::kAttributes, "/var/log/install.log", kRuntimeError},
       {u"/var/log/install.log"}},
      {"allocation fails reading one panic report: only that report is lost",
       {Call::kRead, firstReport, kBadAlloc},
       {platform::textFromAscii(firstReport)}},
      {"exception listing the reports directory: no panic items, the commands follow",
       {Call::kList, std::string(kReports) + "/", kRuntimeError},
       {u"/Library/Logs/DiagnosticReports/a.panic", u"/Library/Logs/DiagnosticReports/b.panic",
        u"/Library/Logs/DiagnosticReports/c.panic"}},
      {"allocation fails running a command",
       {Call::kRun, "/usr/sbin/nvram", kBadAlloc},
       {u"/usr/sbin/nvram -xp"}},
      {"exception running the last command",
       {Call::kRun, "/usr/bin/pmset", kRuntimeError},
       {u"/usr/bin/pmset -g log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemList expected;
    for (const auto& item : whole) {
      if (std::find(c.lostSources.begin(), c.lostSources.end(), item.second) ==
          c.lostSources.end()) {
        expected.push_back(item);
      }
    }
    ASSERT_EQ(expected.size(), whole.size() - c.lostSources.size()) << "a lost item was absent";

    ThrowingFileSystem files(test_.files(), c.fault);
    ThrowingProcessLauncher processes(test_.processes(), c.fault);
    const platform::System system(files, processes, test_.clock(), test_.log());
    EXPECT_EQ(itemsOf(system), expected);
  }
}

}  // namespace
}  // namespace logs
