// vek-log as a user runs it: a message of words with its fields filled in, exactly the
// given fields, many messages from standard input, and clear errors with nonzero status.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vek/field_text.h"
#include "platform/vek/journal_store.h"
#include "platform/vek/store_format.h"
#include "platform/vek/store_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/store_contents.h"
#include "tests/support/temp_dir.h"

namespace {

using qztest::oldestFirst;
using qztest::runTool;
using qztest::storeMessages;
using qztest::ToolRun;
using vek::Message;

// Drives the built vek-log as a child process and judges it by its exit status, its standard error
// and the messages read back from the store it wrote. Each test has its own temporary directory
// with an empty store inside, so runs in one test cannot disturb another. Searches give the newest
// message first, so tests that compare in written order pass the result through oldestFirst.
// Status 2 stands for a mistake on the command line and status 1 for work that failed.
class VekLogTest : public ::testing::Test {
 protected:
  qztest::TempDir temp_;
  // Must stay declared after temp_: members are initialised in declaration order, and this one
  // creates its folder inside temp_.
  std::string store_ = temp_.makeDirectory("store");
};

TEST_F(VekLogTest, WordsBecomeAMessageWithSenderPidAndTime) {
  // The clock is read before the first run and after the second, in whole seconds, so the stored
  // Time must lie between the two, both ends included.
  const std::time_t before = std::time(nullptr);
  const ToolRun tagged =
      runTool(temp_, "vek-log", {"-d", store_, "-t", "backup", "--id=42", "disk", "full"});
  // The -- ends the options, so -x becomes the first word of the message instead of being read as
  // an option.
  const ToolRun plain =
      runTool(temp_, "vek-log", {"-d", store_, "--", "-x", "marks", "the", "spot"});
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(tagged.status, 0) << tagged.err;
  EXPECT_EQ(plain.status, 0) << plain.err;

  const std::vector<Message> found = oldestFirst(storeMessages(store_));
  ASSERT_EQ(found.size(), 2U);
  // The fields are checked by position as well as by value: Message, Sender, PID and Time, in that
  // order.
  ASSERT_EQ(found[0].size(), 4U);
  EXPECT_EQ(found[0][0], vek::Field("Message", "disk full"));
  EXPECT_EQ(found[0][1], vek::Field("Sender", "backup"));
  EXPECT_EQ(found[0][2], vek::Field("PID", "42"));
  EXPECT_EQ(found[0][3].first, "Time");
  const long long time = std::stoll(found[0][3].second);
  EXPECT_TRUE(time >= before && time <= after) << time;

  // Without -t and --id: the user's name and the tool's own process ID.
  EXPECT_EQ(found[1][0], vek::Field("Message", "-x marks the spot"));
  EXPECT_EQ(found[1][1], vek::Field("Sender", getpwuid(getuid())->pw_name));
  // execv keeps the process ID that fork gave, so the pid recorded by startTool is the one the
  // tool sees as its own.
  EXPECT_EQ(found[1][2], vek::Field("PID", std::to_string(plain.pid)));
}

TEST_F(VekLogTest, OptionsTakeEveryGnuSpelling) {
  // Covers a value apart, joined and after an equals sign, for short and long names, and long
  // names cut to a prefix such as --dir. In -d=STORE the equals sign is not part of the value; if
  // it were, the message would go to another path and the count below would fall short of the
  // number of spellings.
  const std::vector<std::vector<std::string>> spellings = {
      {"-d", store_, "-t", "backup", "--id=7", "disk", "full"},
      {"-d" + store_, "-tbackup", "-i7", "disk", "full"},
      {"-d=" + store_, "-t=backup", "-i=7", "disk", "full"},
      {"--directory=" + store_, "--tag=backup", "--pid=7", "disk", "full"},
      {"--directory", store_, "--tag", "backup", "--pid", "7", "--", "disk", "full"},
      {"--dir", store_, "--ta", "backup", "--pi", "7", "disk", "full"},
  };
  for (const std::vector<std::string>& arguments : spellings) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    const ToolRun run = runTool(temp_, "vek-log", arguments);
    EXPECT_EQ(run.status, 0) << run.err;
  }
  const std::vector<Message> found = storeMessages(store_);
  ASSERT_EQ(found.size(), spellings.size());
  for (const Message& message : found) {
    ASSERT_EQ(message.size(), 4U);
    EXPECT_EQ(message[0], vek::Field("Message", "disk full"));
    EXPECT_EQ(message[1], vek::Field("Sender", "backup"));
    EXPECT_EQ(message[2], vek::Field("PID", "7"));
  }
}

// Once "at" is met nothing more is taken as an option: -p does not ask for a priority, and even --
// stays in the text.
TEST_F(VekLogTest, TheFirstWordEndsTheOptions) {
  // The words are the message, whatever they look like.
  const ToolRun run = runTool(temp_, "vek-log", {"-d", store_, "-t", "x", "at", "-5", "-p", "--"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<Message> found = storeMessages(store_);
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0][0], vek::Field("Message", "at -5 -p --"));
  EXPECT_EQ(found[0][1], vek::Field("Sender", "x"));
}

TEST_F(VekLogTest, APriorityBecomesTheLevelAndFacilityFields) {
  // The expected pair is level first, then facility, the reverse of how a priority is written:
  // local3.6 gives level 6 and facility 19. A priority without a facility gets facility 1, the
  // same as user. Names and numbers may be mixed, as in 4.debug, which gives level 7 and facility
  // 4.
  const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
      {"user.err", {"3", "1"}},       {"err", {"3", "1"}},
      {"error", {"3", "1"}},          {"local3.6", {"6", "19"}},
      {"daemon.warning", {"4", "3"}}, {"0", {"0", "1"}},
      {"4.debug", {"7", "4"}},        {"kern.emerg", {"0", "0"}},
  };
  for (const auto& [priority, fields] : cases) {
    SCOPED_TRACE(priority);
    // A store for each case, so that exactly one message is expected in it.
    const std::string store = temp_.makeDirectory("p" + priority);
    const ToolRun run =
        runTool(temp_, "vek-log",
                {"-d", store, "-p", priority, "-t", "backup", "--id", "disk", "almost", "full"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<Message> found = storeMessages(store);
    ASSERT_EQ(found.size(), 1U);
    // The four fields of a plain message and two more: Level and Facility stand at places 3 and 4,
    // after PID.
    ASSERT_EQ(found[0].size(), 6U);
    EXPECT_EQ(found[0][0], vek::Field("Message", "disk almost full"));
    // The bare --id does not swallow the next argument: "disk" is still the first word, and the
    // PID is the tool's own.
    EXPECT_EQ(found[0][2], vek::Field("PID", std::to_string(run.pid)));
    EXPECT_EQ(found[0][3], vek::Field("Level", fields.first));
    EXPECT_EQ(found[0][4], vek::Field("Facility", fields.second));
  }
}

TEST_F(VekLogTest, EachLineOfAFileBecomesAMessageOfWords) {
  // Four lines give three messages: the carriage return before a line feed is dropped, which
  // leaves the second line empty, and an empty line is skipped. The backslash stays as it is,
  // unlike with --stdin, where it begins an escape.
  const std::string file =
      temp_.writeFile("lines", "first line\r\n\r\nsecond \\ as is\nlast without a line end");
  const ToolRun run =
      runTool(temp_, "vek-log", {"-d", store_, "-t", "cron", "-p", "info", "-f", file});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<Message> found = oldestFirst(storeMessages(store_));
  ASSERT_EQ(found.size(), 3U);
  EXPECT_EQ(found[0][0], vek::Field("Message", "first line"));
  EXPECT_EQ(found[1][0], vek::Field("Message", "second \\ as is"));
  EXPECT_EQ(found[2][0], vek::Field("Message", "last without a line end"));
  for (const Message& message : found) {
    EXPECT_EQ(message[1], vek::Field("Sender", "cron"));
    EXPECT_EQ(message[3], vek::Field("Level", "6"));
  }
  // A line the store cannot take stops the tool after the lines before it.
  const std::string bad = temp_.writeFile("bad", std::string("kept\nnot \0 kept\nafter\n", 20));
  const std::string other = temp_.makeDirectory("other");
  const ToolRun stopped = runTool(temp_, "vek-log", {"-d", other, "-f", bad});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err, "vek-log: line 2: a key or value holds a NUL byte\n");
  const std::vector<Message> kept = storeMessages(other);
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0][0], vek::Field("Message", "kept"));
}

TEST_F(VekLogTest, AnInputThatNeverEndsALineIsRefusedOnceTheLineIsLongerThanAnyMessage) {
  // A device that gives bytes without end: the line is refused at 256 MiB, not read on
  // until memory runs out.
  const ToolRun run = runTool(temp_, "vek-log", {"-d", store_, "-f", "/dev/zero"});
  EXPECT_EQ(run.status, 1);
  // The device gives NUL bytes, which the store refuses as well, but no line is ever complete, so
  // the length is what gets reported.
  EXPECT_EQ(run.err, "vek-log: line 1: longer than 256 MiB, more than any message can hold\n");
  EXPECT_TRUE(storeMessages(store_).empty());
}

TEST_F(VekLogTest, FieldsAreStoredExactlyAsGiven) {
  // A field is split at its first equals sign, so "Message=a b=c" has the value "a b=c". An empty
  // value is kept, and so are both Sender fields, each in its place. Comparing whole messages also
  // shows that no PID or Time is added.
  const ToolRun run = runTool(
      temp_, "vek-log",
      {"-d", store_, "--fields", "Sender=kernel", "Message=a b=c", "Empty=", "Sender=again"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(storeMessages(store_),
            (std::vector<Message>{
                {{"Sender", "kernel"}, {"Message", "a b=c"}, {"Empty", ""}, {"Sender", "again"}}}));
}

TEST_F(VekLogTest, StandardInputGivesOneMessagePerLine) {
  const std::string input =
      "Message=first\tSender=kernel\n"
      "\n"
      "Message=tab\\there\\nnewline \\\\ \\xC3\\xA9 \\x7f\n"
      "Only=last line without a line end";
  const ToolRun run = runTool(temp_, "vek-log", {"-d", store_, "--stdin"}, input);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(oldestFirst(storeMessages(store_)),
            (std::vector<Message>{{{"Message", "first"}, {"Sender", "kernel"}},
                                  {{"Message", "tab\there\nnewline \\ \xC3\xA9 \x7f"}},
                                  {{"Only", "last line without a line end"}}}));
}

TEST_F(VekLogTest, ABadInputLineStopsTheToolAfterTheLinesBeforeIt) {
  struct Case {
    const char* name;
    int goodLines;
    std::string badLine;
    std::string error;
  };
  // The first case leaves lines waiting in an unfinished batch: with batches of 10000, the last
  // 5000 of the 25000 good lines must still be written before the error is given. The raw NUL
  // needs the explicit length 5, or the string would end at it. In the last case the value alone
  // is as long as a whole record may be, so key and record head take it past the limit.
  const Case cases[] = {
      {"an escaped NUL after several batches", 25000, "N=bad\\x00",
       "line 25001: \\x00: a field cannot hold a NUL byte"},
      {"a raw NUL byte", 5, std::string("N=a\0b", 5), "line 6: a key or value holds a NUL byte"},
      {"a value over the size limit", 5, "N=" + std::string(vek::format::kMaxRecordSize, 'x'),
       "line 6: the message is larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string store = temp_.makeDirectory(c.name);
    std::string input;
    for (int n = 0; n < c.goodLines; ++n) input += "N=" + std::to_string(n) + "\n";
    input += c.badLine + "\nN=after\n";
    const ToolRun run = runTool(temp_, "vek-log", {"-d", store, "--stdin"}, input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vek-log: " + c.error + "\n");
    const std::vector<Message> found = storeMessages(store);
    ASSERT_EQ(found.size(), static_cast<std::size_t>(c.goodLines));
    // The good lines are numbered from 0 and the front is the newest, so 25000 good lines must
    // leave N=24999 there. The N=after line that follows the bad one must not appear.
    EXPECT_EQ(found.front(), (Message{{"N", std::to_string(c.goodLines - 1)}}));
  }
}

TEST_F(VekLogTest, AWritePastTheFileSizeLimitFailsCleanlyAndCountsWhatWasStored) {
  // Batches of 10000 records of 62 bytes: the third batch passes the limit part-way.
  std::vector<Message> messages;
  std::string input;
  for (int n = 0; n < 25000; ++n) {
    char number[8];
    // Padding to five digits keeps the records equal in size, which the arithmetic of the limit
    // depends on.
    std::snprintf(number, sizeof number, "%05d", n);
    messages.push_back({{"N", number}, {"Pad", "twenty bytes of text"}});
    input += vek::formatMessageLine(messages.back()) + "\n";
  }
  // Two batches take 2 x 620000 = 1240000 bytes plus the header, which fits; a third would end
  // near 1860000, so it is stopped about 260000 bytes in. The limit is set in the child alone, so
  // the test can still write the larger input. startTool restores the default action of SIGXFSZ,
  // which would kill the tool, so status 1 shows that the tool deals with the signal itself.
  const rlim_t limit = 1500000;
  const ToolRun run = runTool(temp_, "vek-log", {"-d", store_, "--stdin"}, input, false, limit);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vek-log: cannot write " + store_ +
                         "/messages: File too large (20000 messages written)\n");
  // The part-written batch was cut back: the file holds the header and 20000 whole records.
  std::size_t expectedSize = vek::format::kFileHeaderSize;
  for (int n = 0; n < 20000; ++n) expectedSize += vek::format::recordSize(messages[n]);
  EXPECT_EQ(std::filesystem::file_size(store_ + "/messages"), expectedSize);
  const std::vector<Message> found = oldestFirst(storeMessages(store_));
  EXPECT_EQ(found, std::vector<Message>(messages.begin(), messages.begin() + 20000));
}

// Whether the data file is its header and whole records, end to end.
bool holdsWholeRecordsOnly(const std::string& file) {
  const std::string bytes = qztest::readWholeFile(file);
  std::size_t at = vek::format::kFileHeaderSize;
  std::vector<vek::format::FieldView> fields;
  // Walks from record to record by the length in each head. A remainder too short for a head ends
  // the loop with at short of the end, which makes the final comparison false. A file holding just
  // the header passes.
  while (at + vek::format::kRecordHeadSize <= bytes.size()) {
    const std::size_t length = vek::format::lengthFromHead(
        std::string_view(bytes).substr(at, vek::format::kRecordHeadSize));
    // The length of a torn record is compared with what is left, not added to at, so a huge value
    // cannot wrap around. This check must come before the decoding, which needs the whole record
    // to be there.
    if (length > bytes.size() - at ||
        !vek::format::decodeRecord(std::string_view(bytes).substr(at, length), fields)) {
      return false;
    }
    at += length;
  }
  return at == bytes.size();
}

TEST_F(VekLogTest, AToolKilledMidWriteLeavesNoTornEndOnceTheNextWriteIsDone) {
  // One record of 48 MiB: its write takes long enough to be caught in the middle.
  const std::string big = std::string(48 << 20, 'x');
  const std::string input = "N=first\nN=" + big + "\n";
  const std::string file = store_ + "/messages";
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    bool tornSeen = false;
    // A kill may come too late, after the write is complete, so the run is repeated up to ten
    // times until one leaves a torn file.
    for (int attempt = 0; attempt < 10 && !tornSeen; ++attempt) {
      // Starts from no file, so the size watched below belongs to this run, and the final count of
      // two messages is not raised by earlier attempts.
      std::filesystem::remove(file);
      const ToolRun started = qztest::startTool(temp_, "vek-log", {"-d", store_, "--stdin"}, input);
      // Stop it as soon as the big record is part-written.
      std::error_code ec;
      // 8 MiB is far past the small first record and well short of the 48 MiB one, so reaching it
      // means that the big record is being written.
      for (std::uintmax_t size = 0; size < (8u << 20);) {
        size = std::filesystem::file_size(file, ec);
        // On an error file_size returns the largest value of its type, which would end the loop
        // before the tool has even created the file.
        if (ec) size = 0;
        int status = 0;
        // Without this a tool that ended early would keep the loop waiting forever. As it is
        // reaped here, finishTool has nothing left to wait for and the status stays -1, so the
        // attempt does not count.
        if (waitpid(started.pid, &status, WNOHANG) == started.pid) break;
      }
      kill(started.pid, signal);
      const ToolRun killed = qztest::finishTool(temp_, started);
      // Both conditions matter: the tool must have died of this signal (128 + 15 = 143 for
      // SIGTERM), and the file must really end inside a record.
      tornSeen = killed.status == 128 + signal && !holdsWholeRecordsOnly(file);
    }
    ASSERT_TRUE(tornSeen) << "no kill landed inside the write";
    const ToolRun next = runTool(temp_, "vek-log", {"-d", store_, "after"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(holdsWholeRecordsOnly(file));
    const std::vector<Message> found = oldestFirst(storeMessages(store_));
    // The new run removes the torn end before it appends: the whole first record survives, the
    // part-written one is gone, and "after" follows directly.
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0], (Message{{"N", "first"}}));
    EXPECT_EQ(found[1][0], vek::Field("Message", "after"));
  }
}

TEST_F(VekLogTest, MistakesGiveAClearErrorAndANonzeroStatus) {
  temp_.writeFile("foreign/messages", "not a store\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;  // the first line of standard error
  };
  // Control bytes in an argument come back as visible text, byte 0x1B as \x1B for example, so an
  // error message cannot steer the terminal. Priority 8 is refused because levels run from 0 to 7,
  // and "user." because its level is empty.
  const Case cases[] = {
      {{"-d", temp_.pathOf("missing"), "hello"},
       1,
       "vek-log: no store directory at " + temp_.pathOf("missing")},
      {{"-d", temp_.pathOf("foreign"), "hello"},
       1,
       "vek-log: " + temp_.pathOf("foreign/messages") + " is not a store data file"},
      {{"-d", store_, "--fields", "Message=ok", "novalue"},
       1,
       "vek-log: field \"novalue\" has no '='"},
      {{"-d", store_, "--fields", "=value"}, 1, "vek-log: field \"=value\" has no key"},
      {{"-d", store_, "--fields", "bell\x07"}, 1, "vek-log: field \"bell\\x07\" has no '='"},
      {{"-d", temp_.pathOf("mis\x1b]0;x\x07sing"), "hello"},
       1,
       "vek-log: no store directory at " + temp_.pathOf("mis\\x1B]0;x\\x07sing")},
      {{"-d", store_, "--id=12a", "hello"}, 2, "vek-log: bad PID \"12a\""},
      {{"-d", store_, "-p", "user.bogus", "hello"}, 2, "vek-log: bad priority \"user.bogus\""},
      {{"-d", store_, "-p", "8", "hello"}, 2, "vek-log: bad priority \"8\""},
      {{"-d", store_, "-p", "user.", "hello"}, 2, "vek-log: bad priority \"user.\""},
      {{"-d", store_, "-f", temp_.pathOf("absent")},
       1,
       "vek-log: cannot open '" + temp_.pathOf("absent") + "': No such file or directory"},
      {{"-d", store_, "-f", temp_.path()},
       1,
       "vek-log: cannot read '" + temp_.path() + "': Is a directory"},
      {{"-d", store_, "-f", temp_.pathOf("absent"), "extra"},
       2,
       "vek-log: --file takes no operands"},
      {{"-d", store_}, 2, "vek-log: no message given"},
      {{"-d", store_, "--fields"}, 2, "vek-log: no field given"},
      {{"-d", store_, "-t", "x", "--fields", "A=1"},
       2,
       "vek-log: -t, -p and --id go with messages of words only"},
      {{"-d", store_, "--stdin", "extra"}, 2, "vek-log: --stdin takes no operands"},
      {{"-d"}, 2, "vek-log: option -d needs a value"},
      {{"-q", "hello"}, 2, "vek-log: unknown option '-q'"},
      {{"-d", store_, "--pid", "1\x1b[2J", "hello"}, 2, "vek-log: bad PID \"1\\x1B[2J\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ToolRun run = runTool(temp_, "vek-log", c.arguments);
    EXPECT_EQ(run.status, c.status);
    // A usage error is compared whole, with its pointer to --help. For status 1 just the first
    // line is compared, which leaves room for further lines.
    if (c.status == 2) {
      EXPECT_EQ(run.err, c.error + " (see --help)\n");
    } else {
      EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.error);
    }
  }
  // No failed run may leave anything behind, not even the one whose first field, Message=ok, was
  // good.
  EXPECT_TRUE(storeMessages(store_).empty());
}

TEST_F(VekLogTest, ADirectoryItMayNotWriteIsAnError) {
  // Readable and searchable by all, writable by its owner only.
  const std::string locked = temp_.makeDirectory("locked");
  // mkdtemp makes the directory with mode 0700, which would keep the unprivileged user from
  // reaching the folder inside it and hide the error that is wanted here.
  chmod(temp_.path().c_str(), 0755);
  // Mode 0555 has no write bit even for the owner, which matters when the tests do not run as
  // root: the tool then keeps the test's own user. Root is not held back by these bits, hence the
  // unprivileged run.
  chmod(locked.c_str(), 0555);
  const ToolRun run = runTool(temp_, "vek-log", {"-d", locked, "hello"}, "", true);
  // startTool's child exits with 126 when it cannot change user and with 127 when execv fails, so
  // in both cases the tool never ran.
  if (run.status == 126 || run.status == 127) {
    GTEST_SKIP() << "the unprivileged user cannot run the built tool from this build folder";
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vek-log: cannot open " + locked + "/messages: Permission denied\n");
}

TEST_F(VekLogTest, WhatTheJournalCannotTakeIsRefusedBeforeAnythingIsSent) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string error;
  };
  // These refusals come from checking the field names, so the results do not depend on a journal
  // daemon running. With --stdin the error also names the line, and the good second line is not
  // sent.
  const Case cases[] = {
      {{"--journal", "--fields", "Message=m", "Time=5"},
       "",
       1,
       "vek-log: Time is set by the journal itself\n"},
      {{"--journal", "--fields", "_PID=1"},
       "",
       1,
       "vek-log: \"_PID\": fields beginning with _ are set by the journal itself\n"},
      {{"--journal", "--fields", "Tag=x"},
       "",
       1,
       "vek-log: \"Tag\" is no journal field name (A-Z, 0-9 and _, not beginning with a digit)\n"},
      {{"--journal", "--stdin"},
       "Host=h\nMessage=after\n",
       1,
       "vek-log: line 1: Host is set by the journal itself\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ToolRun run = runTool(temp_, "vek-log", c.arguments, c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.error);
  }
  const ToolRun both = runTool(temp_, "vek-log", {"-d", store_, "--journal", "hello"});
  EXPECT_EQ(both.status, 2);
  EXPECT_TRUE(both.err.starts_with("vek-log: -d and --journal exclude each other (see --help)\n"))
      << both.err;
}

TEST_F(VekLogTest, WithoutAJournalDaemonAMessageForTheJournalIsAnErrorNotLost) {
  // A build without journal support fails whether or not the socket exists, so it needs no skip.
  if (vek::journalSupported() && access(vek::kJournalSocket, F_OK) == 0) {
    GTEST_SKIP() << "a journal daemon runs here: the message would reach it";
  }
  const ToolRun run = runTool(temp_, "vek-log", {"--journal", "-t", "test", "hello"});
  EXPECT_EQ(run.status, 1);
  // The expected text depends on how the tool was built: with journal support the missing daemon
  // is reported, without it the missing library.
  EXPECT_EQ(run.err, vek::journalSupported()
                         ? "vek-log: the journal daemon is not running (nothing listens at "
                           "/run/systemd/journal/socket)\n"
                         : "vek-log: this build has no journal support (no libsystemd)\n");
}

}  // namespace
