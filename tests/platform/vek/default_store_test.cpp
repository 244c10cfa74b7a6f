// The default-store rule: vek_open_path(NULL, 0) opens whatever store the rule in force
// names, and scopes put the rule back as they found it.
#include "platform/vek/default_store.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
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

// A socket bound at `path`, as the journal daemon's is; closed (the file stays) when it goes.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_DGRAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  ~BoundSocket() { close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

// Places under a temporary directory: the socket "run/socket", the journal directories
// "log/journal" and "run/journal", the native store "log/vek". Nothing exists until a case
// makes it.
DefaultStorePlaces placesIn(const qztest::TempDir& temp) {
  DefaultStorePlaces places;
  places.journalSocket = temp.pathOf("run/socket");
  places.journalDirectories = {temp.pathOf("log/journal"), temp.pathOf("run/journal")};
  places.nativeDirectory = temp.pathOf("log/vek");
  places.openJournal = [directory = temp.pathOf("log/journal")](std::string* error) {
    return openJournalDirectory(directory, error);
  };
  return places;
}

struct RuleCase {
  const char* name;
  bool socket;  // whether a socket is bound at the daemon's place
  std::function<void(const qztest::TempDir&)> make;
  DefaultStoreKind kind;  // with journal support; without it the journal counts as absent
};

TEST(DefaultStoreRuleTest, TheJournalWhereTheMachineHasOneThenTheNativeStoreThenNone) {
  using enum DefaultStoreKind;
  auto nothing = [](const qztest::TempDir&) {};
  auto native = [](const qztest::TempDir& t) { t.makeDirectory("log/vek"); };
  const RuleCase cases[] = {
      {"nothing", false, nothing, kNone},
      {"the native store's directory", false, native, kNative},
      {"the daemon's socket", true, nothing, kJournal},
      {"the socket beside a native store", true, native, kJournal},
      {"a journal file in a machine's folder", false,
       [](const qztest::TempDir& t) {
         t.writeFile("log/journal/0123456789abcdef0123456789abcdef/system.journal", "");
         t.makeDirectory("log/vek");
       },
       kJournal},
      {"a journal file in the second directory, directly", false,
       [](const qztest::TempDir& t) { t.writeFile("run/journal/system.journal", ""); }, kJournal},
      {"journal directories without journal files", false,
       [](const qztest::TempDir& t) {
         t.writeFile("log/journal/machine/system.journal~", "");
         t.writeFile("log/journal/machine/deeper/system.journal", "");
         t.makeDirectory("log/journal/machine/folder.journal");
         t.makeDirectory("run/journal");
         t.makeDirectory("log/vek");
       },
       kNative},
      {"a socket path that is a plain file", false,
       [](const qztest::TempDir& t) { t.writeFile("run/socket", ""); }, kNone},
      {"a native store path that is a file", false,
       [](const qztest::TempDir& t) { t.writeFile("log/vek", ""); }, kNone},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::TempDir temp;
    c.make(temp);
    std::optional<BoundSocket> socket;
    if (c.socket) {
      temp.makeDirectory("run");
      socket.emplace(temp.pathOf("run/socket"));
      ASSERT_TRUE(socket->bound());
    }
    DefaultStoreKind expected = c.kind;
    if (expected == kJournal && !journalSupported()) {
      expected = std::filesystem::is_directory(temp.pathOf("log/vek")) ? kNative : kNone;
    }
    EXPECT_EQ(chooseDefaultStore(placesIn(temp)), expected);
  }
}

TEST(DefaultStoreRuleTest, ThePickedStoreOpensOrTheOpenFailsWithoutFallingBack) {
  qztest::TempDir temp;
  ASSERT_TRUE(appendMessages(temp.pathOf("log/vek"), {{{"Name", "native"}}}));
  std::string error;
  {
    ScopedDefaultStorePlaces rule(placesIn(temp));
    EXPECT_EQ(defaultStoreName(), "native");
  }
  if (journalSupported()) {
    ASSERT_FALSE(qztest::journalRemotePath().empty()) << qztest::journalRemoteMissing();
    temp.makeDirectory("log/journal");
    ASSERT_EQ(qztest::writeJournal(temp.pathOf("log/journal/system.journal"),
                                   {{1797954397000000, {{"NAME", "journal"}}}}),
              "");
    Handle store(openDefaultStoreAt(placesIn(temp), &error));
    ASSERT_TRUE(store) << error;
    std::uint64_t resume = 0;
    Handle response(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 1, 0, -1));
    EXPECT_STREQ(vek_get(vek_next(response.get()), "NAME"), "journal");

    // The journal, once picked, is not replaced by the native store when it fails to open.
    DefaultStorePlaces failing = placesIn(temp);
    failing.openJournal = [](std::string* why) -> vek_object* {
      *why = "no journal for this test";
      return nullptr;
    };
    EXPECT_EQ(openDefaultStoreAt(failing, &error), nullptr);
    EXPECT_EQ(error, "no journal for this test");
  }
  std::filesystem::remove_all(temp.pathOf("log"));
  temp.writeFile("log/vek/messages", "not a store\n");
  EXPECT_EQ(openDefaultStoreAt(placesIn(temp), &error), nullptr);
  EXPECT_EQ(error, temp.pathOf("log/vek/messages") + " is not a store data file");
  std::filesystem::remove_all(temp.pathOf("log"));
  EXPECT_EQ(openDefaultStoreAt(placesIn(temp), &error), nullptr);
  EXPECT_EQ(error,
            "no default store: no journal, and no store directory at " + temp.pathOf("log/vek"));
}

}  // namespace
}  // namespace vek
