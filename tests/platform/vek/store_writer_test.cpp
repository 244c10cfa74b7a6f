// Appending: what the writer refuses, what it creates, what it repairs, and several
// processes appending to one store at once without losing or tearing a message.
#include "platform/vek/store_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/vek/store_format.h"
#include "tests/support/file_bytes.h"
#include "tests/support/store_contents.h"
#include "tests/support/temp_dir.h"

namespace vek {
namespace {

using qztest::oldestFirst;
using qztest::readWholeFile;
using qztest::storeMessages;

// Drives appendMessages against stores under a temporary directory and judges the outcome by the
// error text, the raw bytes of the data file named messages, or the messages read back. Expected
// bytes are put together with encodeFileHeader and appendRecord, so repairs can be checked to the
// byte. gtest builds a new fixture object for each test, so temp_ and its stores are not shared
// between tests, and table cases keep apart by using their name as the directory. The last test
// forks several writers onto one store and reads it after all of them have ended.
class StoreWriterTest : public ::testing::Test {
 protected:
  qztest::TempDir temp_;
};

TEST_F(StoreWriterTest, AMessageWithANulByteIsRefusedAndNothingIsWritten) {
  const std::string directory = temp_.pathOf("store");
  // The length 3 keeps the NUL and the "b" in the value. Built from the bare literal, the string
  // would end at "a" and nothing would be refused.
  const std::vector<Message> messages = {{{"Message", "fine"}},
                                         {{"Message", std::string("a\0b", 3)}}};
  const qz::Status appended = appendMessages(directory, messages);
  EXPECT_FALSE(appended);
  // Messages are counted from 1 in the error, so the bad one at index 1 is reported as message 2.
  EXPECT_EQ(appended.error(), "message 2 cannot be stored: a key or value holds a NUL byte");
  // The first message is fine, yet not even the directory exists: the whole batch has to be
  // checked before anything is created.
  EXPECT_FALSE(std::filesystem::exists(directory));
  EXPECT_FALSE(appendMessages(directory, {{{std::string(1, '\0'), "v"}}}));
}

TEST_F(StoreWriterTest, AppendingNothingCreatesAnEmptyStoreWithItsDirectories) {
  const std::string directory = temp_.pathOf("a/b/store");
  ASSERT_TRUE(appendMessages(directory, {}));
  // An empty append still has to leave a complete header, and nothing after it.
  EXPECT_EQ(readWholeFile(directory + "/messages"), format::encodeFileHeader());
  vek::Handle store(vek_open_path(directory.c_str(), 0));
  EXPECT_NE(store.get(), nullptr);
  EXPECT_TRUE(storeMessages(directory).empty());
}

TEST_F(StoreWriterTest, AppendsGoAfterWhatIsThere) {
  const std::string directory = temp_.pathOf("store");
  ASSERT_TRUE(appendMessages(directory, {{{"N", "1"}}, {{"N", "2"}}}));
  ASSERT_TRUE(appendMessages(directory, {{{"N", "3"}}}));
  // storeMessages gives the newest message first, so the result is turned round before it is
  // compared with the order of appending.
  EXPECT_EQ(oldestFirst(storeMessages(directory)),
            (std::vector<Message>{{{"N", "1"}}, {{"N", "2"}}, {{"N", "3"}}}));
}

TEST_F(StoreWriterTest, AForeignDataFileIsLeftAlone) {
  const std::string file = temp_.writeFile("store/messages", "someone else's file\n");
  const qz::Status appended = appendMessages(temp_.pathOf("store"), {{{"N", "1"}}});
  EXPECT_FALSE(appended);
  EXPECT_NE(appended.error().find("is not a store data file"), std::string::npos)
      << appended.error();
  EXPECT_EQ(readWholeFile(file), "someone else's file\n");
}

TEST_F(StoreWriterTest, AHeaderCutShortByACrashIsWrittenAnew) {
  // Five bytes that agree with the start of a real header count as an interrupted creation, unlike
  // the foreign text in the test above, which must survive.
  temp_.writeFile("store/messages", format::encodeFileHeader().substr(0, 5));
  ASSERT_TRUE(appendMessages(temp_.pathOf("store"), {{{"N", "1"}}}));
  EXPECT_EQ(storeMessages(temp_.pathOf("store")), (std::vector<Message>{{{"N", "1"}}}));
}

TEST_F(StoreWriterTest, TheTornEndOfAWriteThatStoppedIsCutBackByTheNextWriter) {
  const std::vector<Message> before = {{{"N", "1"}}, {{"N", "2"}, {"Pad", std::string(5000, 'p')}}};
  std::string records;
  for (const Message& message : before) format::appendRecord(message, records);
  std::string torn;
  // The record that gets cut is padded differently from the whole ones, so leftovers of it would
  // show in the byte comparison.
  format::appendRecord({{"N", "torn"}, {"Pad", std::string(9000, 't')}}, torn);
  const std::string header = format::encodeFileHeader();
  struct Case {
    const char* name;
    std::string file;  // the data file as the stopped writer left it
    std::string kept;  // what stays of it
  };
  // The last case guards the other direction: when the file ends on a whole record, the repair
  // must not remove anything. In the fourth case no whole record precedes the tear, so the file
  // shrinks to its bare header.
  const Case cases[] = {
      {"half a record", header + records + torn.substr(0, torn.size() / 2), header + records},
      {"a record but its last byte", header + records + torn.substr(0, torn.size() - 1),
       header + records},
      {"a record's head only", header + records + torn.substr(0, 3), header + records},
      {"a torn first record", header + torn.substr(0, 100), header},
      {"nothing torn", header + records, header + records},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string directory = temp_.pathOf(c.name);
    temp_.writeFile(std::string(c.name) + "/messages", c.file);
    ASSERT_TRUE(appendMessages(directory, {{{"N", "after"}}}));
    std::string after;
    format::appendRecord({{"N", "after"}}, after);
    // The new record must start exactly where the last whole one ended. Comparing raw bytes also
    // catches a writer that leaves the torn part in place and appends behind it.
    EXPECT_EQ(readWholeFile(directory + "/messages"), c.kept + after);
  }
}

TEST_F(StoreWriterTest, APathThatCannotBeAStoreGivesTheReason) {
  // A regular file stands where a parent directory is needed, so the store's directory cannot be
  // made.
  temp_.writeFile("file", "x");
  const qz::Status underAFile = appendMessages(temp_.pathOf("file/store"), {{{"N", "1"}}});
  EXPECT_FALSE(underAFile);
  EXPECT_NE(underAFile.error().find("cannot create the store"), std::string::npos)
      << underAFile.error();
  // Here the store's directory exists, but its data file's name is taken by a directory, so the
  // failure comes later, at the open.
  temp_.makeDirectory("store/messages");
  const qz::Status overADirectory = appendMessages(temp_.pathOf("store"), {{{"N", "1"}}});
  EXPECT_FALSE(overADirectory);
  EXPECT_NE(overADirectory.error().find("cannot open"), std::string::npos)
      << overADirectory.error();
}

TEST_F(StoreWriterTest, ALinkOrAnythingButARegularFileInTheDataFilesPlaceIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dataFile)> make;
    const char* reason;
  };
  // This path is never created, which makes the first link dangle. An open that followed the link
  // and created the file would make it appear, and the check after the loop would see it.
  const std::string target = temp_.pathOf("target");
  const std::string otherStore = temp_.pathOf("other");
  ASSERT_TRUE(appendMessages(otherStore, {{{"N", "kept"}}}));
  const std::string otherBytes = readWholeFile(otherStore + "/messages");
  const Case cases[] = {
      {"a dangling link", [&](const std::string& f) { symlink(target.c_str(), f.c_str()); },
       "is a symbolic link, which the store never follows"},
      {"a link to another store's data file",
       [&](const std::string& f) { symlink((otherStore + "/messages").c_str(), f.c_str()); },
       "is a symbolic link, which the store never follows"},
      {"a FIFO", [](const std::string& f) { mkfifo(f.c_str(), 0644); }, "is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The directory must exist first, since symlink and mkfifo do not create missing parents.
    const std::string directory = temp_.makeDirectory(c.name);
    c.make(directory + "/messages");
    const qz::Status appended = appendMessages(directory, {{{"N", "1"}}});
    EXPECT_FALSE(appended);
    EXPECT_NE(appended.error().find(c.reason), std::string::npos) << appended.error();
  }
  // Nothing was created or written through a link.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
  EXPECT_EQ(readWholeFile(otherStore + "/messages"), otherBytes);
}

// Each writer appends its numbered messages; every message of every writer must come back
// once, whole, and in its writer's order.
void expectEveryWritersMessagesInOrder(const std::vector<Message>& found, int writers,
                                       int perWriter) {
  // Maps a writer to the number its next message must carry; a writer seen for the first time
  // starts at 0. After 0 and 1 the entry is 2, so a lost message shows up as a 3 and a repeated
  // one as a 1.
  std::map<std::string, int> nextOf;
  for (const Message& message : found) {
    ASSERT_EQ(message.size(), 3U);
    int& next = nextOf[message[0].second];
    ASSERT_EQ(message[1].second, std::to_string(next)) << "writer " << message[0].second;
    ++next;
  }
  // A writer whose messages are all missing never gets an entry, so the loop below could not
  // notice it.
  ASSERT_EQ(nextOf.size(), static_cast<std::size_t>(writers));
  // Messages lost at a writer's end break no sequence; the short count reveals them.
  for (const auto& [writer, count] : nextOf) EXPECT_EQ(count, perWriter) << "writer " << writer;
}

TEST_F(StoreWriterTest, WriterProcessesAppendingAtOnceLoseNothing) {
  struct Case {
    const char* name;
    // Must divide kPerWriter, because the batch loop does not stop at the total: 600 / 40 gives 15
    // full calls, while 70 would write past message 599.
    int messagesPerCall;
    std::size_t padding;       // makes a call span several chunks when large
    const char* startingFile;  // the data file before the writers start; nullptr: no store yet
  };
  const std::string tornHeader = format::encodeFileHeader().substr(0, 6);
  const Case cases[] = {
      {"one message per call, creating the store", 1, 10, nullptr},
      {"calls of several chunks, repairing a torn header", 40, 60000, tornHeader.c_str()},
  };
  constexpr int kWriters = 3;
  constexpr int kPerWriter = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string directory = temp_.pathOf(c.name);
    // Without a starting file the writers also race to create the directory and the header.
    if (c.startingFile != nullptr)
      temp_.writeFile(std::string(c.name) + "/messages", c.startingFile);
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        bool ok = true;
        for (int n = 0; n < kPerWriter && ok; n += c.messagesPerCall) {
          std::vector<Message> batch;
          for (int k = n; k < n + c.messagesPerCall; ++k) {
            batch.push_back({{"Writer", std::to_string(writer)},
                             {"N", std::to_string(k)},
                             {"Padding", std::string(c.padding, static_cast<char>('a' + writer))}});
          }
          ok = appendMessages(directory, batch).ok();
        }
        // _exit ends the child on the spot, so it neither runs the destructor of temp_, which the
        // parent still uses, nor carries on with the parent's part of the test.
        _exit(ok ? 0 : 1);
      }
      children.push_back(child);
    }
    // All writers must be finished before the store is read, or messages still to come would look
    // lost. WIFEXITED tells a normal exit from death by a signal.
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<Message> found = oldestFirst(storeMessages(directory));
    EXPECT_EQ(found.size(), static_cast<std::size_t>(kWriters * kPerWriter));
    expectEveryWritersMessagesInOrder(found, kWriters, kPerWriter);
  }
}

}  // namespace
}  // namespace vek
