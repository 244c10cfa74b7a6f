// The client interface over real stores in temporary directories: byte-exact round trips,
// shares and lifetimes, query matching, backward batches with resume positions, and the
// rules for opening a store.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/vek/crc32c.h"
#include "platform/vek/native_store.h"
#include "platform/vek/store_format.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek.h"
#include "platform/vek/vek_handle.h"
#include "platform/vek/vek_testing.h"
#include "tests/support/numbered_messages.h"
#include "tests/support/store_contents.h"
#include "tests/support/temp_dir.h"

namespace vek {
namespace {

using qztest::numbered;
using qztest::numberedMessages;
using qztest::oldestFirst;
using qztest::storeMessages;

// Exercises the vek_ functions on real stores, which appendMessages fills and vek_open_path opens.
// A search with vek_match yields a response, vek_next steps through its messages, and the resume
// position it writes can start the next search. The fixture compares the number of live objects
// before and after each test, so a share that is not given back fails the test that took it.
// Handles local to a test body are released before TearDown runs, while tests working with raw
// pointers must call vek_release themselves.
class VekClientTest : public ::testing::Test {
 protected:
  // Takes a baseline instead of assuming zero, so the tests below count objects relative to it, as
  // in liveAtStart_ + 1.
  void SetUp() override { liveAtStart_ = testing::liveObjectCount(); }
  void TearDown() override {
    EXPECT_EQ(testing::liveObjectCount(), liveAtStart_) << "retains and releases must balance";
  }

  // A store in the temporary directory holding `messages`, oldest first.
  std::string storeWith(const std::vector<Message>& messages) {
    // The directory is the same on each call, so a second call within one test would append to the
    // first store and not start a new one.
    const std::string directory = temp_.pathOf("store");
    const qz::Status appended = appendMessages(directory, messages);
    // An ASSERT cannot be used here, since it returns without a value and this function gives back
    // a string.
    EXPECT_TRUE(appended) << appended.error();
    return directory;
  }

  qztest::TempDir temp_;
  std::int64_t liveAtStart_ = 0;
};

TEST_F(VekClientTest, KeysAndValuesComeBackByteForByte) {
  std::string low;
  std::string high;
  // Together the two strings cover the byte values 1 to 255. Zero is left out because the writer
  // refuses a NUL in a key or value.
  for (int byte = 1; byte < 0x80; ++byte) low += static_cast<char>(byte);
  for (int byte = 0x80; byte < 0x100; ++byte) high += static_cast<char>(byte);
  const std::vector<Message> messages = {
      {{low, high}, {high, low}},
      {{"Empty", ""}, {"", "empty key"}},
      {},  // a message without fields
      {{"Repeated", "first"}, {"Repeated", "second"}},
      {{"Large", std::string(3 << 20, 'x')}},  // more than one writer chunk
  };
  EXPECT_EQ(oldestFirst(storeMessages(storeWith(messages))), messages);
}

TEST_F(VekClientTest, GetGivesTheFirstValueOfAKeyAndKeyWalksEveryField) {
  Handle store(
      vek_open_path(storeWith({{{"K", "first"}, {"Other", "o"}, {"K", "second"}}}).c_str(), 0));
  std::uint64_t resume = 0;
  // The arguments after the store are the query or list, the place for the resume position, the
  // start, the largest number of messages, a time limit, and the direction, where -1 searches
  // backward.
  Handle response(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 10, 0, -1));
  // The message is borrowed from the response: it is not released here, and the balance in
  // TearDown still holds.
  vek_object* message = vek_next(response.get());
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(vek_get(message, "K"), "first");
  EXPECT_EQ(vek_get(message, "Missing"), nullptr);
  // Indexes follow the order of appending, with repeated keys kept: 0 is K, 1 is Other, 2 is the
  // second K. Index 3 is past the end and gives null.
  EXPECT_STREQ(vek_key(message, 2), "K");
  EXPECT_STREQ(vek_value(message, 2), "second");
  EXPECT_EQ(vek_key(message, 3), nullptr);
  EXPECT_EQ(vek_value(message, 3), nullptr);
  EXPECT_EQ(vek_next(response.get()), nullptr);
}

TEST_F(VekClientTest, AResponseOutlivesItsStoreAndARetainedMessageOutlivesItsResponse) {
  vek_object* store = vek_open_path(storeWith({numbered(1), numbered(2)}).c_str(), 0);
  ASSERT_NE(store, nullptr);
  std::uint64_t resume = 0;
  vek_object* response = vek_match(store, nullptr, &resume, VEK_START_NEWEST, 10, 0, -1);
  ASSERT_NE(response, nullptr);
  // The store goes first on purpose: the response must remain readable without the caller's share
  // of it.
  vek_release(store);
  EXPECT_EQ(testing::liveObjectCount(), liveAtStart_ + 1);  // the response alone

  vek_object* newest = vek_retain(vek_next(response));
  ASSERT_NE(newest, nullptr);
  // Fetched before the response is released and read afterwards, to show that the text stays valid
  // for as long as the message is retained.
  const char* text = vek_get(newest, "Message");
  vek_release(response);
  EXPECT_EQ(testing::liveObjectCount(), liveAtStart_ + 1) << "the message's share holds it";
  EXPECT_STREQ(text, "message 2");
  EXPECT_STREQ(vek_get(newest, "N"), "2");
  // Gives up the last share, which frees what the retained message kept alive, and the count
  // returns to its start.
  vek_release(newest);
  EXPECT_EQ(testing::liveObjectCount(), liveAtStart_);
}

TEST_F(VekClientTest, RetainsAndReleasesOfEveryKindBalance) {
  vek_object* objects[] = {vek_new(VEK_KIND_QUERY), vek_new(VEK_KIND_QUERY_LIST),
                           vek_open_path(storeWith({}).c_str(), 0)};
  for (vek_object* object : objects) ASSERT_NE(object, nullptr);
  EXPECT_EQ(testing::liveObjectCount(), liveAtStart_ + 3);
  // Each round adds a share and drops it again, so the object must survive. The share from its
  // creation is given back in the loop after this one.
  for (vek_object* object : objects) {
    EXPECT_EQ(vek_retain(object), object);
    vek_release(object);
    EXPECT_EQ(testing::liveObjectCount(), liveAtStart_ + 3) << "one share is still held";
  }
  for (vek_object* object : objects) vek_release(object);
  // Null is accepted by both calls, so callers need no check of their own.
  EXPECT_EQ(vek_retain(nullptr), nullptr);
  vek_release(nullptr);
}

TEST_F(VekClientTest, AListHoldsItsQueryAfterTheCallerReleasedIt) {
  const std::string directory = storeWith(
      {{{"Sender", "kernel"}, {"Message", "k"}}, {{"Sender", "other"}, {"Message", "o"}}});
  Handle list(vek_new(VEK_KIND_QUERY_LIST));
  {
    // The inner block ends the caller's share before the search. The count of two afterwards is
    // the list plus the query, which now lives on the list's share alone.
    Handle query(vek_new(VEK_KIND_QUERY));
    EXPECT_EQ(vek_set_query(query.get(), "Sender", "kernel", VEK_OP_EQUAL), 0);
    vek_append(list.get(), query.get());
  }
  EXPECT_EQ(testing::liveObjectCount(), liveAtStart_ + 2);
  const std::vector<Message> found = storeMessages(directory, list.get());
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0][1].second, "k");
}

// Messages newest first: f, e, d, c, b, a.
const std::vector<Message> kQueryStore = {
    {{"Message", "a"}, {"Sender", "kernel"}, {"PID", "0"}},
    {{"Message", "b"}, {"Sender", "kernel"}, {"PID", "1"}},
    {{"Message", "c"}, {"Sender", "systemd"}, {"PID", "1"}},
    {{"Message", "d"}},
    {{"Message", "e"}, {"Sender", "kernelx"}},
    {{"Message", "f"}, {"Sender", "kernel"}, {"Sender", "other"}},
};

using Terms = std::vector<std::pair<std::string, std::string>>;

struct QueryCase {
  const char* name;
  // Tells a null list pointer from a list object without queries; both must match everything. A
  // case that sets it must leave queries empty, as there is no list to append to.
  bool nullList;
  std::vector<Terms> queries;  // one query per entry
  std::string expected;        // the "Message" values found, newest first
};

std::string messagesFound(const std::string& directory, vek_object* list) {
  std::string found;
  // Reads in batches of two, so the six messages of kQueryStore need several searches and matching
  // is tested across their borders. Relies on "Message" being the first field of each message.
  for (const Message& message : storeMessages(directory, list, 2)) found += message[0].second;
  return found;
}

TEST_F(VekClientTest, AListMatchesWhenAnyQueryDoesAndAQueryWhenAllItsTermsDo) {
  // For Sender equal to kernel the answer is "fba": e holds kernelx, which is no exact match, and
  // f counts because its first Sender is kernel. Its second Sender, other, is not looked at, so a
  // query for that finds nothing. Message d has no Sender at all and does not match an empty value
  // either.
  const QueryCase cases[] = {
      {"no list matches every message", true, {}, "fedcba"},
      {"an empty list matches every message", false, {}, "fedcba"},
      {"a query without terms matches every message", false, {{}}, "fedcba"},
      {"one term", false, {{{"Sender", "kernel"}}}, "fba"},
      {"two terms must both hold", false, {{{"Sender", "kernel"}, {"PID", "1"}}}, "b"},
      {"either query", false, {{{"Sender", "kernel"}}, {{"Sender", "systemd"}}}, "fcba"},
      {"a key's first value decides", false, {{{"Sender", "other"}}}, ""},
      {"no prefix match", false, {{{"Sender", "kern"}}}, ""},
      {"a missing key never equals", false, {{{"Sender", ""}}}, ""},
      {"a term on an absent key", false, {{{"Missing", "x"}}}, ""},
  };
  const std::string directory = storeWith(kQueryStore);
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Handle list(c.nullList ? nullptr : vek_new(VEK_KIND_QUERY_LIST));
    for (const Terms& terms : c.queries) {
      Handle query(vek_new(VEK_KIND_QUERY));
      for (const auto& [key, value] : terms) {
        vek_set_query(query.get(), key.c_str(), value.c_str(), VEK_OP_EQUAL);
      }
      // The list takes its own share, so the query may be released at the end of this round.
      vek_append(list.get(), query.get());
    }
    EXPECT_EQ(messagesFound(directory, list.get()), c.expected);
  }
}

TEST_F(VekClientTest, ASingleQueryServesInPlaceOfAList) {
  Handle query(vek_new(VEK_KIND_QUERY));
  vek_set_query(query.get(), "PID", "1", VEK_OP_EQUAL);
  // Of the six messages c and b carry PID 1, and the newer one comes first.
  EXPECT_EQ(messagesFound(storeWith(kQueryStore), query.get()), "cb");
}

TEST_F(VekClientTest, CallsOutsideTheContractAreRefused) {
  Handle store(vek_open_path(storeWith({numbered(1)}).c_str(), 0));
  Handle query(vek_new(VEK_KIND_QUERY));
  Handle list(vek_new(VEK_KIND_QUERY_LIST));
  // A marker value: it must still be 7 after the refused searches, which shows that none of them
  // wrote a position.
  std::uint64_t resume = 7;
  EXPECT_EQ(vek_new(0), nullptr);
  EXPECT_EQ(vek_new(3), nullptr);
  // The path is an existing directory without a data file, which would open with options 0, so the
  // refusal is due to the options.
  EXPECT_EQ(vek_open_path(temp_.path().c_str(), 1), nullptr) << "options other than 0";
  EXPECT_NE(vek_set_query(list.get(), "K", "V", VEK_OP_EQUAL), 0);
  EXPECT_NE(vek_set_query(query.get(), nullptr, "V", VEK_OP_EQUAL), 0);
  EXPECT_NE(vek_set_query(query.get(), "K", "V", 2), 0);
  vek_append(query.get(), list.get());  // ignored: only queries go into lists
  EXPECT_EQ(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 10, 0, +1), nullptr)
      << "only backward searches";
  EXPECT_EQ(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 0, 0, -1), nullptr);
  // An object of the wrong kind is refused by each call: here a query stands in for the store, and
  // below the store stands in for a list.
  EXPECT_EQ(vek_match(query.get(), nullptr, &resume, VEK_START_NEWEST, 10, 0, -1), nullptr);
  EXPECT_EQ(vek_match(store.get(), store.get(), &resume, VEK_START_NEWEST, 10, 0, -1), nullptr);
  EXPECT_EQ(resume, 7U) << "a refused search writes no position";
  EXPECT_EQ(vek_next(store.get()), nullptr);
  EXPECT_EQ(vek_get(store.get(), "Message"), nullptr);
  EXPECT_EQ(vek_key(query.get(), 0), nullptr);
  // A search without a resume place still works.
  Handle response(vek_match(store.get(), nullptr, nullptr, VEK_START_NEWEST, 10, 0, -1));
  EXPECT_NE(response.get(), nullptr);
}

TEST_F(VekClientTest, BackwardBatchesContinueWhereThePreviousOneEnded) {
  Handle store(vek_open_path(storeWith(numberedMessages(1234)).c_str(), 0));
  std::vector<std::size_t> batchSizes;
  std::vector<int> numbers;
  std::vector<std::uint64_t> positions;
  std::uint64_t resume = VEK_START_NEWEST;
  // The old position goes in by value as the start and the new one comes back through the pointer.
  // Null ends the loop once nothing older is left, and each response is released before the next
  // round's search.
  while (Handle response{vek_match(store.get(), nullptr, &resume, resume, 500, 0, -1)}) {
    positions.push_back(resume);
    std::size_t size = 0;
    for (; vek_object* message = vek_next(response.get()); ++size) {
      numbers.push_back(std::stoi(vek_get(message, "N")));
    }
    batchSizes.push_back(size);
  }
  // 1234 messages in batches of up to 500 leave 234 for the third; a fourth search finds nothing
  // and adds no entry.
  EXPECT_EQ(batchSizes, (std::vector<std::size_t>{500, 500, 234}));
  ASSERT_EQ(numbers.size(), 1234U);
  for (int i = 0; i < 1234; ++i) ASSERT_EQ(numbers[i], 1233 - i) << "newest first, none twice";
  // Positions must not grow from batch to batch, since the search moves toward older messages;
  // read in reverse they are therefore sorted.
  EXPECT_TRUE(std::is_sorted(positions.rbegin(), positions.rend()));

  // A position can be searched from again, with the same result.
  std::uint64_t again = 0;
  Handle third(vek_match(store.get(), nullptr, &again, positions[1], 500, 0, -1));
  ASSERT_NE(third.get(), nullptr);
  // positions[1] was written by the second batch, after 1000 messages numbered 1233 down to 234,
  // so the next one is 233.
  EXPECT_STREQ(vek_get(vek_next(third.get()), "N"), "233");
  EXPECT_EQ(again, positions[2]);
}

TEST_F(VekClientTest, FilteredBatchesSkipWhatDoesNotMatchAcrossBatches) {
  std::vector<Message> messages = numberedMessages(1000);
  // Marks 0, 7, 14 and so on up to 994, which makes 994 / 7 + 1 = 143 messages.
  for (std::size_t n = 0; n < messages.size(); n += 7) messages[n].emplace_back("Seventh", "yes");
  const std::string directory = storeWith(messages);
  Handle query(vek_new(VEK_KIND_QUERY));
  vek_set_query(query.get(), "Seventh", "yes", VEK_OP_EQUAL);
  const std::vector<Message> found = storeMessages(directory, query.get(), 50);
  ASSERT_EQ(found.size(), 143U);
  for (std::size_t i = 0; i < found.size(); ++i) {
    // Newest first, the numbers fall from 994 at i = 0 to 994 - 7 * 142 = 0 at the last. Field 1
    // is N.
    ASSERT_EQ(found[i][1].second, std::to_string(994 - 7 * i));
  }
  // A time limit that is not reached changes nothing.
  Handle store(vek_open_path(directory.c_str(), 0));
  std::uint64_t resume = 0;
  Handle limited(vek_match(store.get(), query.get(), &resume, VEK_START_NEWEST, 1000, 60, -1));
  std::size_t count = 0;
  while (vek_next(limited.get()) != nullptr) ++count;
  EXPECT_EQ(count, 143U);
}

TEST_F(VekClientTest, AnEmptyDirectoryIsAnEmptyStoreThatSeesLaterAppends) {
  const std::string directory = temp_.makeDirectory("empty");
  Handle store(vek_open_path(directory.c_str(), 0));
  ASSERT_NE(store.get(), nullptr);
  std::uint64_t resume = 7;
  EXPECT_EQ(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 10, 0, -1), nullptr);
  // Unlike a refused call, a valid search that finds nothing does write the position, replacing
  // the 7 with 0.
  EXPECT_EQ(resume, 0U) << "nothing older can ever come";

  ASSERT_TRUE(appendMessages(directory, {numbered(1)}));
  // The same handle is searched again without reopening, so the data file created since then must
  // be noticed.
  Handle response(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 10, 0, -1));
  ASSERT_NE(response.get(), nullptr);
  EXPECT_STREQ(vek_get(vek_next(response.get()), "N"), "1");

  // Appends after a search do not reach a search that resumes from it.
  ASSERT_TRUE(appendMessages(directory, {numbered(2)}));
  std::uint64_t after = 0;
  // resume lies before message 1, and a backward search from there goes to older messages, so the
  // newer message 2 is out of its reach.
  EXPECT_EQ(vek_match(store.get(), nullptr, &after, resume, 10, 0, -1), nullptr);
}

struct OpenCase {
  const char* name;
  // Receives the test's temporary directory and builds the situation in it. Each case uses names
  // of its own, because all of them share that directory.
  std::function<std::string(const qztest::TempDir&)> make;  // gives the path to open
  const char* reason;  // what the error says; nullptr: the store opens
};

TEST_F(VekClientTest, OnlyADirectoryWithoutADataFileOrWithAStoreDataFileOpens) {
  using qztest::TempDir;
  std::string newerHeader = format::encodeFileHeader();
  newerHeader[8] = 2;  // the version, which the header's checksum covers
  // The checksum covers bytes 0 to 11 and is stored in bytes 12 to 15, lowest byte first;
  // 0x11223344 would become 44 33 22 11. It is recomputed so that the version is the one thing the
  // reader can object to.
  const std::uint32_t crc = crc32c(std::string_view(newerHeader).substr(0, 12));
  for (int i = 0; i < 4; ++i) newerHeader[12 + i] = static_cast<char>(crc >> (8 * i));
  const OpenCase cases[] = {
      {"a missing directory", [](const TempDir& t) { return t.pathOf("missing"); },
       "No such file or directory"},
      {"a regular file", [](const TempDir& t) { return t.writeFile("file", "x"); },
       "Not a directory"},
      {"a foreign data file",
       [](const TempDir& t) {
         t.writeFile("foreign/messages", "#!/bin/sh\necho not a store\n");
         return t.pathOf("foreign");
       },
       "is not a store data file"},
      {"a newer format",
       [&newerHeader](const TempDir& t) {
         t.writeFile("newer/messages", newerHeader);
         return t.pathOf("newer");
       },
       "newer store format"},
      {"a data file that is a directory",
       [](const TempDir& t) { return t.makeDirectory("nested/messages"), t.pathOf("nested"); },
       "is not a regular file"},
      {"a data file that is a FIFO, which must not make the open wait",
       [](const TempDir& t) {
         t.makeDirectory("fifo");
         // Opening a FIFO for reading normally waits until someone opens it for writing, which
         // nobody does here, so a plain open would hang the test.
         mkfifo(t.pathOf("fifo/messages").c_str(), 0644);
         return t.pathOf("fifo");
       },
       "is not a regular file"},
      {"a link to another store's data file",
       [](const TempDir& t) {
         // The link's target is a valid store data file, so the refusal can come from nothing but
         // the link.
         EXPECT_TRUE(appendMessages(t.pathOf("target"), {{{"N", "1"}}}));
         t.makeDirectory("linked");
         symlink(t.pathOf("target/messages").c_str(), t.pathOf("linked/messages").c_str());
         return t.pathOf("linked");
       },
       "is a symbolic link, which the store never follows"},
      {"a dangling link",
       [](const TempDir& t) {
         t.makeDirectory("dangling");
         // The target is never created. Treating the link like an absent data file would wrongly
         // open the directory as an empty store.
         symlink(t.pathOf("nowhere").c_str(), t.pathOf("dangling/messages").c_str());
         return t.pathOf("dangling");
       },
       "is a symbolic link, which the store never follows"},
      {"an empty directory", [](const TempDir& t) { return t.makeDirectory("empty"); }, nullptr},
      {"a header cut short by a crash",
       [](const TempDir& t) {
         // An incomplete start of a valid header opens, where foreign content is refused: a writer
         // that stopped while creating the store must not make it unreadable.
         t.writeFile("torn/messages", format::encodeFileHeader().substr(0, 7));
         return t.pathOf("torn");
       },
       nullptr},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make(temp_);
    // Both ways of opening must agree on each path, but vek_open_path reports failure as a bare
    // null, so the reason is read from this result.
    const qz::Result<Handle> store = openNativeStore(path);
    Handle sameByPath(vek_open_path(path.c_str(), 0));
    EXPECT_EQ(store.ok(), c.reason == nullptr);
    EXPECT_EQ(sameByPath.get() != nullptr, c.reason == nullptr);
    // The error is read only if the open really failed; a store that opened against expectation
    // has already been reported by the checks above.
    if (c.reason != nullptr && !store) {
      EXPECT_NE(store.error().find(c.reason), std::string::npos) << store.error();
    }
  }
}

}  // namespace
}  // namespace vek
