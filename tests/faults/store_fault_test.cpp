// Log stores in trouble, read by the collectors: writer processes appending while the
// system log collector and a raw batch walk read the store, and data files damaged the ways
// a crash or a stray program leaves them. A message is whole or absent, never torn; a damaged
// store costs the messages it touches and nothing else, and never a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/text/utf8.h"
#include "collectors/diagnostic_messages.h"
#include "collectors/system_log.h"
#include "platform/mobrey/mobrey_testing.h"
#include "platform/qzsupport/volume_size_string.h"
#include "platform/vek/default_store.h"
#include "platform/vek/store_format.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek_handle.h"
#include "platform/vek/vek_testing.h"
#include "tests/support/bounded_call.h"
#include "tests/support/file_bytes.h"
#include "tests/support/icu_defaults.h"
#include "tests/support/store_contents.h"
#include "tests/support/system_log_items.h"
#include "tests/support/test_system.h"

namespace logs {
namespace {

using namespace std::chrono_literals;
using qztest::readWholeFile;
using qztest::writeAll;
using vek::Message;

constexpr std::int64_t kTime = 1797954397;             // 2026-12-22 15:46:37 UTC
const std::string kDateText = "22.12.2026, 15:46:37";  // its medium form in de_DE, UTC
constexpr const char16_t* kDiagnosticDateText = u"2026-12-22 15:46:37 +0000";

std::string randomBytes(std::size_t size, std::mt19937& random) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// ---- Writers beside readers ----

// Message n of writer w. Every field depends on (w, n), so a message mixed from two records
// or cut short cannot pass for a whole one. Every 50th body is long, so that records span
// pages and a reader can meet one half written.
struct Stamp {
  int writer;
  int n;
  friend bool operator==(const Stamp&, const Stamp&) = default;
  friend auto operator<=>(const Stamp&, const Stamp&) = default;
};

std::string bodyOf(Stamp s) {
  const std::size_t padding = s.n % 50 == 49 ? 9000 : static_cast<std::size_t>(s.n % 40);
  return "w" + std::to_string(s.writer) + " n" + std::to_string(s.n) + " " +
         std::string(padding, static_cast<char>('a' + s.n % 26));
}

Message stamped(Stamp s) {
  return {{"Sender", "writer" + std::to_string(s.writer)},
          {"PID", std::to_string(1000 + s.writer)},
          {"Message", bodyOf(s)},
          {"Time", std::to_string(kTime)},
          {"Seq", std::to_string(s.n)}};
}

// The stamp a message claims; checked against the whole message it stands for.
std::optional<Stamp> stampOf(const Message& message) {
  if (message.size() != 5 || message[0].first != "Sender" || message[4].first != "Seq") {
    return std::nullopt;
  }
  const Stamp s{std::atoi(message[0].second.c_str() + std::strlen("writer")),
                std::atoi(message[4].second.c_str())};
  if (message != stamped(s)) return std::nullopt;
  return s;
}

// The stamp a collector line claims, checked against the whole line: date, sender, PID and
// message text.
std::optional<Stamp> stampOfLine(const std::string& line) {
  static const std::regex kLine(R"(writer(\d+)\[\d+\]: w\d+ n(\d+) )");
  std::smatch match;
  if (!std::regex_search(line, match, kLine)) return std::nullopt;
  const Stamp s{std::stoi(match[1]), std::stoi(match[2])};
  const std::string expected = kDateText + " writer" + std::to_string(s.writer) + "[" +
                               std::to_string(1000 + s.writer) + "]: " + bodyOf(s);
  if (line != expected) return std::nullopt;
  return s;
}

// Appends stamped messages in calls of one to three until its stop pipe reaches its end
// (or a bound is reached); says it has begun once its first call is done.
[[noreturn]] void runWriter(const std::string& directory, int writer, int ready, int stop) {
  fcntl(stop, F_SETFL, O_NONBLOCK);
  constexpr int kMostMessages = 200000;
  int n = 0;
  bool ok = true;
  for (int call = 0; ok && n < kMostMessages; ++call) {
    std::vector<Message> batch;
    for (int k = 0; k < 1 + call % 3; ++k) batch.push_back(stamped({writer, n++}));
    ok = vek::appendMessages(directory, batch).ok();
    if (call == 0 && write(ready, "r", 1) != 1) ok = false;
    char byte = 0;
    if (read(stop, &byte, 1) == 0) break;
  }
  _exit(ok ? 0 : 1);
}

class StoreFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { liveAtStart_ = vek::testing::liveObjectCount(); }
  void TearDown() override {
    EXPECT_EQ(vek::testing::liveObjectCount(), liveAtStart_) << "every store object released";
  }

  qztest::TestSystem system_;
  qztest::ScopedIcuDefaults icu_{"de_DE", "UTC"};
  std::string storeDirectory_ = system_.root().pathOf("store");
  vek::ScopedDefaultStore defaultStore_{storeDirectory_};
  mobrey::testing::ScopedDiagnosticMessagesDirectory diagnosticDirectory_{
      platform::textFromAscii(storeDirectory_)};
  std::int64_t liveAtStart_ = 0;
};

// What one read saw, oldest first.
using Seen = std::vector<Stamp>;

// The collector's text of the newest messages: every line whole.
Seen collectorRead(const platform::System& system) {
  const Text text = stringWithResultsOfVEKQuery(system, nullptr, 16384, nullptr);
  const std::string utf8 = platform::encodeUtf8Lossy(text);
  Seen seen;
  if (utf8.empty()) return seen;
  std::size_t start = 0;
  for (bool first = true; start <= utf8.size(); first = false) {
    const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
    const std::string line = utf8.substr(start, end - start);
    start = end + 1;
    if (first && line == "...") continue;
    const std::optional<Stamp> stamp = stampOfLine(line);
    EXPECT_TRUE(stamp.has_value()) << "a torn or foreign line: " << line.substr(0, 200);
    if (stamp) seen.push_back(*stamp);
  }
  return seen;
}

// Two batches of the newest messages through the client: every field of each whole.
Seen batchWalk(const std::string& directory) {
  Seen newestFirst;
  vek::Handle store(vek_open_path(directory.c_str(), 0));
  EXPECT_TRUE(store);
  std::uint64_t resume = VEK_START_NEWEST;
  for (int batch = 0; store && batch < 2; ++batch) {
    vek::Handle response(vek_match(store.get(), nullptr, &resume, resume, 250, 0, -1));
    if (!response) break;
    while (vek_object* message = vek_next(response.get())) {
      const Message fields = qztest::fieldsOf(message);
      const std::optional<Stamp> stamp = stampOf(fields);
      EXPECT_TRUE(stamp.has_value()) << "a torn message of " << fields.size() << " fields";
      if (stamp) newestFirst.push_back(*stamp);
    }
  }
  return {newestFirst.rbegin(), newestFirst.rend()};
}

TEST_F(StoreFaultTest, WritersAppendingWhileTheStoreIsReadNeverShowATornOrLostMessage) {
  constexpr int kWriters = 3;
  constexpr int kReads = 150;
  int ready[2];
  int stop[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(stop, O_CLOEXEC), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      close(stop[1]);
      runWriter(storeDirectory_, w, ready[1], stop[0]);
    }
    writers.push_back(child);
  }
  close(ready[1]);
  close(stop[0]);
  // Every writer has begun before the first read.
  int begun = 0;
  for (char byte = 0; begun < kWriters && read(ready[0], &byte, 1) == 1;) ++begun;
  close(ready[0]);

  std::vector<Seen> reads;
  for (int i = 0; i < kReads; ++i) {
    reads.push_back(i % 2 == 0 ? collectorRead(system_.system()) : batchWalk(storeDirectory_));
  }
  close(stop[1]);
  for (const pid_t child : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(begun, kWriters);

  // The finished store: every writer's messages whole and in its order, none missing.
  Seen all;
  std::map<int, int> nextOf;
  for (const Message& message : qztest::oldestFirst(qztest::storeMessages(storeDirectory_))) {
    const std::optional<Stamp> stamp = stampOf(message);
    ASSERT_TRUE(stamp.has_value());
    ASSERT_EQ(stamp->n, nextOf[stamp->writer]++) << "writer " << stamp->writer;
    all.push_back(*stamp);
  }
  ASSERT_EQ(nextOf.size(), static_cast<std::size_t>(kWriters));

  // Each read saw an unbroken run of the store's messages: nothing torn, skipped or reordered.
  std::map<Stamp, std::size_t> indexOf;
  for (std::size_t i = 0; i < all.size(); ++i) indexOf[all[i]] = i;
  int readsOfAGrowingStore = 0;
  for (std::size_t r = 0; r < reads.size(); ++r) {
    SCOPED_TRACE("read " + std::to_string(r));
    const Seen& seen = reads[r];
    ASSERT_FALSE(seen.empty());
    const std::size_t first = indexOf.at(seen.front());
    ASSERT_LE(first + seen.size(), all.size());
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), all.begin() + first));
    if (first + seen.size() < all.size()) ++readsOfAGrowingStore;
  }
  EXPECT_GT(readsOfAGrowingStore, 0) << "no read met the writers at work";
}

// ---- Damaged data files ----

Message numbered(int i) {
  return {{"Sender", "s"},
          {"PID", "1"},
          {"Message", "m" + std::to_string(i)},
          {"Time", std::to_string(kTime)}};
}

struct DamageCase {
  const char* name;
  // Given the data file's path and its intact bytes (three records m0, m1, m2).
  std::function<void(const std::string& file, const std::string& bytes)> damage;
  bool opens;             // whether the store still opens
  std::vector<int> kept;  // the messages still readable, oldest first
};

struct Collected {
  std::optional<LogItem> systemLog;
  std::optional<LogItem> diagnostic;
  std::vector<std::string> logLines;
};

TEST_F(StoreFaultTest, ADamagedDataFileCostsOnlyWhatItTouchesAndNeverAHang) {
  std::mt19937 random(77);
  std::vector<std::size_t> starts;  // where each record begins
  for (std::size_t at = vek::format::kFileHeaderSize; int i : {0, 1, 2}) {
    starts.push_back(at);
    at += vek::format::recordSize(numbered(i));
  }
  const auto replaceWith = [](std::function<void(const std::string&)> make) {
    return [make](const std::string& file, const std::string&) {
      std::filesystem::remove(file);
      make(file);
    };
  };
  const std::vector<DamageCase> cases = {
      {"untouched", [](const std::string&, const std::string&) {}, true, {0, 1, 2}},
      {"random bytes in place of the data file",
       [&](const std::string& file, const std::string&) {
         writeAll(file, randomBytes(4096, random));
       },
       false,
       {}},
      {"random bytes after a valid header",
       [&](const std::string& file, const std::string& bytes) {
         writeAll(file, bytes.substr(0, vek::format::kFileHeaderSize) + randomBytes(4096, random));
       },
       true,
       {}},
      {"cut inside the last record",
       [&](const std::string& file, const std::string& bytes) {
         writeAll(file, bytes.substr(0, starts[2] + 10));
       },
       true,
       {0, 1}},
      {"cut inside the first record",
       [&](const std::string& file, const std::string& bytes) {
         writeAll(file, bytes.substr(0, starts[0] + 5));
       },
       true,
       {}},
      {"cut inside the header",
       [](const std::string& file, const std::string& bytes) {
         writeAll(file, bytes.substr(0, 6));
       },
       true,
       {}},
      {"zero length",
       [](const std::string& file, const std::string&) { writeAll(file, ""); },
       true,
       {}},
      {"the middle record overwritten with random bytes",
       [&](const std::string& file, const std::string& bytes) {
         std::string damaged = bytes;
         const std::string noise = randomBytes(starts[2] - starts[1], random);
         damaged.replace(starts[1], noise.size(), noise);
         writeAll(file, damaged);
       },
       true,
       {0, 2}},
      {"random bytes after the last record",
       [&](const std::string& file, const std::string& bytes) {
         writeAll(file, bytes + randomBytes(1000, random));
       },
       true,
       {0, 1, 2}},
      {"a FIFO that nobody writes",
       replaceWith([](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }),
       false,
       {}},
      {"a directory",
       replaceWith([](const std::string& file) { std::filesystem::create_directory(file); }),
       false,
       {}},
  };
  const std::string dataFile = storeDirectory_ + "/" + vek::format::kDataFileName;
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(storeDirectory_);
    const qz::Status appended =
        vek::appendMessages(storeDirectory_, {numbered(0), numbered(1), numbered(2)});
    ASSERT_TRUE(appended) << appended.error();
    c.damage(dataFile, readWholeFile(dataFile));
    system_.log().lines.clear();

    qztest::BoundedCall<Collected> call([&] {
      Collected collected;
      collected.systemLog = vekMessagesItem(system_.system(), 131072);
      collected.diagnostic = diagnosticMessagesItem(system_.system());
      collected.logLines = system_.log().lines;
      return collected;
    });
    const std::optional<Collected> collected = call.resultWithin(5s);
    if (!collected) {
      // Give every waiting open a writer, so that the call can end.
      const int fd = open(dataFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      call.resultWithin(5s);
      if (fd >= 0) close(fd);
      FAIL() << "a collector waited";
    }

    std::string lines;
    Text blocks;
    for (const int i : c.kept) {
      lines += (lines.empty() ? "" : "\n") + kDateText + " s[1]: m" + std::to_string(i);
      blocks += u"Message: m" + platform::textFromAscii(std::to_string(i)) +
                u"\nPID: 1\nSender: s\nTime: " + kDiagnosticDateText + u"\n\n";
    }
    EXPECT_EQ(collected->systemLog,
              qztest::expectedSystemLogItem(
                  u"vek_messages_description", platform::textFromAscii(lines),
                  c.kept.empty() ? std::nullopt : std::optional(qz::Date{kTime})));
    EXPECT_EQ(collected->logLines, c.opens
                                       ? std::vector<std::string>{}
                                       : std::vector<std::string>{"vek_open_path(NULL, 0) failed"});
    // The diagnostic collector gives no item for a store it cannot open or whose search
    // finds nothing; its blocks run oldest first, like the lines.
    if (c.kept.empty()) {
      EXPECT_EQ(collected->diagnostic, std::nullopt);
    } else {
      EXPECT_EQ(collected->diagnostic, qztest::expectedDiagnosticItem(blocks, qz::Date{kTime}));
    }
  }
}

}  // namespace
}  // namespace logs
