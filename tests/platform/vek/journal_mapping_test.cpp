// The journal rules apart from any journal file: which message keys an entry's fields give,
// which journal matches a query becomes, and which fields a message is written as.
#include "platform/vek/journal_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vek/kernel_messages.h"
#include "platform/vek/vek_handle.h"

namespace vek::journal {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Runs one entry through a fresh EntryReader and copies each resulting field into strings of its
// own while the reader and the views are still alive, so the result depends on neither.
Fields messageOf(const Fields& entry, std::optional<std::uint64_t> realtime) {
  std::vector<format::FieldView> views;
  for (const auto& [name, value] : entry) views.push_back({name, value});
  EntryReader reader;
  Fields message;
  for (const format::FieldView& field : reader.messageFields(views, realtime)) {
    message.emplace_back(field.key, field.value);
  }
  return message;
}

// The realtime is in microseconds: 1797954397123456 gives Time 1797954397 and TimeNanoSec
// 123456000. Without a realtime neither key is expected.
struct EntryCase {
  const char* name;
  Fields entry;
  std::optional<std::uint64_t> realtime;
  Fields expected;
};

// The mapped keys come first, in one order whatever the entry's order: Message, Sender, PID, Time,
// TimeNanoSec, Host, Level, UID, GID, Facility. The remaining fields follow under their own names,
// in the entry's order.
TEST(JournalEntryReaderTest, FieldsBecomeKeysInAFixedOrderAndTheRestKeepTheirNames) {
  // _COMM gives Sender only when SYSLOG_IDENTIFIER is absent, and SYSLOG_PID gives PID only when
  // _PID is absent; otherwise each stays as a field of its own, so nothing is lost. The binary
  // value is built with an explicit length of 4, because a plain literal would end at its NUL.
  const EntryCase cases[] = {
      {"every mapped field, given in another order",
       {{"_GID", "4"},
        {"SYSLOG_FACILITY", "3"},
        {"_UID", "5"},
        {"PRIORITY", "6"},
        {"_HOSTNAME", "box"},
        {"_PID", "42"},
        {"SYSLOG_IDENTIFIER", "cron"},
        {"MESSAGE", "hello"},
        {"_TRANSPORT", "syslog"}},
       1797954397123456,
       {{"Message", "hello"},
        {"Sender", "cron"},
        {"PID", "42"},
        {"Time", "1797954397"},
        {"TimeNanoSec", "123456000"},
        {"Host", "box"},
        {"Level", "6"},
        {"UID", "5"},
        {"GID", "4"},
        {"Facility", "3"},
        {"_TRANSPORT", "syslog"}}},
      {"without SYSLOG_IDENTIFIER and _PID the fallbacks serve",
       {{"_COMM", "sshd"}, {"SYSLOG_PID", "7"}, {"MESSAGE", "m"}},
       1000000,
       {{"Message", "m"}, {"Sender", "sshd"}, {"PID", "7"}, {"Time", "1"}, {"TimeNanoSec", "0"}}},
      {"a fallback field not taken keeps its own name",
       {{"_COMM", "bash"}, {"SYSLOG_PID", "9"}, {"SYSLOG_IDENTIFIER", "tag"}, {"_PID", "8"}},
       std::nullopt,
       {{"Sender", "tag"}, {"PID", "8"}, {"_COMM", "bash"}, {"SYSLOG_PID", "9"}}},
      {"no MESSAGE and no timestamp: neither key",
       {{"CODE_FILE", "a.c"}},
       std::nullopt,
       {{"CODE_FILE", "a.c"}}},
      {"a repeated field gives the key as often, in order",
       {{"MESSAGE", "first"}, {"X", "1"}, {"MESSAGE", "second"}, {"X", "2"}},
       std::nullopt,
       {{"Message", "first"}, {"Message", "second"}, {"X", "1"}, {"X", "2"}}},
      {"values are taken as they are, empty and binary ones too",
       {{"MESSAGE", ""}, {"BLOB", std::string("a\0b\n", 4)}},
       999999,
       {{"Message", ""},
        {"Time", "0"},
        {"TimeNanoSec", "999999000"},
        {"BLOB", std::string("a\0b\n", 4)}}},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing vectors checks order and repeats as well as content, so a change in the key order
    // fails here.
    EXPECT_EQ(messageOf(c.entry, c.realtime), c.expected);
  }
}

using Terms = std::vector<std::pair<std::string, std::string>>;

// Each inner vector becomes one query whose terms must all be equal, and the queries are appended
// in the order given. An empty inner vector still adds a query, one without terms, which is a
// different case from a list with no queries.
Handle listOf(const std::vector<Terms>& queries) {
  Handle list(vek_new(VEK_KIND_QUERY_LIST));
  for (const Terms& terms : queries) {
    Handle query(vek_new(VEK_KIND_QUERY));
    for (const auto& [key, value] : terms) {
      vek_set_query(query.get(), key.c_str(), value.c_str(), VEK_OP_EQUAL);
    }
    vek_append(list.get(), query.get());
  }
  return list;
}

// The outer vector of conjunctions holds alternatives; the strings of an inner one, on different
// fields, must all hold. It stays empty for kEverything and kNothing, where the kind alone says
// what to read.
struct FilterCase {
  const char* name;
  std::vector<Terms> queries;
  Filter::Kind kind;
  std::vector<std::vector<std::string>> conjunctions;
};

// The filter may let through more than the query asks for but must not drop a matching entry. So a
// term the journal cannot test, such as Time, is left out, and a query left with no other term
// widens the whole list to kEverything. A query that cannot match adds no alternative, and only
// when none is left is the result kNothing. MESSAGE is such a case: the field always turns into
// the key Message, so no message has a key MESSAGE, whereas _COMM can remain under its own name.
TEST(JournalFilterTest, QueriesBecomeJournalMatchesThatMissNoMatchingEntry) {
  using enum Filter::Kind;
  const FilterCase cases[] = {
      {"an empty list", {}, kEverything, {}},
      {"a query without terms", {{}}, kEverything, {}},
      {"a sender: either field may give Sender",
       {{{"Sender", "kernel"}}},
       kMatches,
       {{"SYSLOG_IDENTIFIER=kernel"}, {"_COMM=kernel"}}},
      {"terms of one query all hold",
       {{{"Message", "m"}, {"Level", "3"}, {"PID", "1"}}},
       kMatches,
       {{"MESSAGE=m", "PRIORITY=3", "_PID=1"}, {"MESSAGE=m", "PRIORITY=3", "SYSLOG_PID=1"}}},
      {"queries of a list are alternatives",
       {{{"Host", "a"}}, {{"UID", "0"}, {"GID", "0"}}, {{"Facility", "4"}}},
       kMatches,
       {{"_HOSTNAME=a"}, {"_UID=0", "_GID=0"}, {"SYSLOG_FACILITY=4"}}},
      {"a field under its own name",
       {{{"_TRANSPORT", "kernel"}}},
       kMatches,
       {{"_TRANSPORT=kernel"}}},
      {"a fallback field, which can stand under its own name",
       {{{"_COMM", "bash"}}},
       kMatches,
       {{"_COMM=bash"}}},
      {"a term the journal cannot test narrows nothing",
       {{{"Time", "1797954397"}}},
       kEverything,
       {}},
      {"a repeated term counts once",
       {{{"Message", "m"}, {"Message", "m"}}},
       kMatches,
       {{"MESSAGE=m"}}},
      {"two values for one key match nothing", {{{"Sender", "a"}, {"Sender", "b"}}}, kNothing, {}},
      {"a field that always becomes a key matches nothing", {{{"MESSAGE", "m"}}}, kNothing, {}},
      {"a key no journal field can have matches nothing", {{{"Missing", "x"}}}, kNothing, {}},
      {"an impossible query leaves the others",
       {{{"Missing", "x"}}, {{"Level", "2"}}},
       kMatches,
       {{"PRIORITY=2"}}},
      {"one query the journal cannot narrow opens the whole list",
       {{{"Level", "2"}}, {{"TimeNanoSec", "0"}}},
       kEverything,
       {}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Handle list = listOf(c.queries);
    const Filter filter = filterOf(list.get());
    EXPECT_EQ(filter.kind, c.kind);
    // The order of the alternatives and of the matches in each is part of the comparison, although
    // it does not change which entries match.
    EXPECT_EQ(filter.conjunctions, c.conjunctions);
  }
  EXPECT_EQ(filterOf(nullptr).kind, kEverything) << "no list: every message";
  // A bare query is accepted as well as a list, and gives the same conjunctions as a list holding
  // just that query.
  Handle single(vek_new(VEK_KIND_QUERY));
  vek_set_query(single.get(), "Level", "1", VEK_OP_EQUAL);
  EXPECT_EQ(filterOf(single.get()).conjunctions,
            (std::vector<std::vector<std::string>>{{"PRIORITY=1"}}));
}

TEST(JournalFilterTest, TheKernelSelectionIsTheFieldOnlyTheDaemonSets) {
  Handle kernel(vek_new(VEK_KIND_QUERY));
  ASSERT_EQ(selectKernelMessages(kernel.get()), 0);
  EXPECT_EQ(filterOf(kernel.get()).conjunctions,
            (std::vector<std::vector<std::string>>{{"_TRANSPORT=kernel"}}));
  // Later terms narrow the kernel selection instead of replacing it. The PRIORITY match is
  // expected ahead of _TRANSPORT although it was set second.
  vek_set_query(kernel.get(), "Level", "3", VEK_OP_EQUAL);
  EXPECT_EQ(filterOf(kernel.get()).conjunctions,
            (std::vector<std::vector<std::string>>{{"PRIORITY=3", "_TRANSPORT=kernel"}}));
  // This adds a second value for _TRANSPORT beside the one the selection set. Equal terms on one
  // key must all hold, so the two contradict each other.
  vek_set_query(kernel.get(), "_TRANSPORT", "syslog", VEK_OP_EQUAL);
  EXPECT_EQ(filterOf(kernel.get()).kind, Filter::Kind::kNothing)
      << "no entry is both the kernel's and another transport's";
  // The selection adds a term to a single query, so a list is refused with -1, just as null is.
  Handle list(vek_new(VEK_KIND_QUERY_LIST));
  EXPECT_EQ(selectKernelMessages(list.get()), -1);
  EXPECT_EQ(selectKernelMessages(nullptr), -1);
}

// The journal takes matches on one field as alternatives: a level bound's priorities stay in
// one conjunction, in one pass of the journal's index, however many other fields multiply it.
TEST(JournalFilterTest, ALevelBoundsPrioritiesStayInEachConjunction) {
  // A bound is spelled out as one match for each level it admits: at most 3 becomes priorities 0
  // to 3. Here they follow _TRANSPORT, unlike the equal Level term in the test above.
  Handle kernel(vek_new(VEK_KIND_QUERY));
  ASSERT_EQ(selectKernelMessages(kernel.get()), 0);
  ASSERT_EQ(vek_set_query(kernel.get(), "Level", "3", VEK_OP_AT_MOST), 0);
  EXPECT_EQ(filterOf(kernel.get()).conjunctions,
            (std::vector<std::vector<std::string>>{
                {"_TRANSPORT=kernel", "PRIORITY=0", "PRIORITY=1", "PRIORITY=2", "PRIORITY=3"}}));

  Handle sender(vek_new(VEK_KIND_QUERY));
  ASSERT_EQ(vek_set_query(sender.get(), "Sender", "cron", VEK_OP_EQUAL), 0);
  // The two bounds on Level are intersected: at least 4 and at most 5 leaves priorities 4 and 5.
  // Sender alone doubles the conjunctions, so there are two; multiplying by the priorities as well
  // would make four.
  ASSERT_EQ(vek_set_query(sender.get(), "Level", "4", VEK_OP_AT_LEAST), 0);
  ASSERT_EQ(vek_set_query(sender.get(), "Level", "5", VEK_OP_AT_MOST), 0);
  EXPECT_EQ(
      filterOf(sender.get()).conjunctions,
      (std::vector<std::vector<std::string>>{{"SYSLOG_IDENTIFIER=cron", "PRIORITY=4", "PRIORITY=5"},
                                             {"_COMM=cron", "PRIORITY=4", "PRIORITY=5"}}))
      << "the sender's two fields still make two conjunctions";
}

// Sender and PID can each come from two fields, so one query makes 2 x 2 = 4 conjunctions. Sixteen
// queries make 64, which is still accepted, and seventeen make 68, which is not. Past the limit
// the filter falls back to kEverything, which reads more entries but misses none.
TEST(JournalFilterTest, TooManyConjunctionsNarrowNothingRatherThanGrowWithoutBound) {
  std::vector<Terms> queries;
  for (int n = 0; n < 17; ++n) {  // 17 queries of 4 conjunctions each: 68
    queries.push_back({{"Sender", "s" + std::to_string(n)}, {"PID", "1"}});
  }
  EXPECT_EQ(filterOf(listOf(queries).get()).kind, Filter::Kind::kEverything);
  queries.resize(16);  // 64
  // The list is a temporary released at the end of this statement, so the filter has to hold its
  // own strings to be checked below.
  const Filter filter = filterOf(listOf(queries).get());
  EXPECT_EQ(filter.kind, Filter::Kind::kMatches);
  EXPECT_EQ(filter.conjunctions.size(), 64U);
}

// An empty error means the message is accepted and fields is compared; otherwise the exact text of
// the refusal is compared.
struct WriteCase {
  const char* name;
  Message message;
  std::vector<std::string> fields;  // empty: refused
  std::string error;
};

// Sender and PID are written as SYSLOG_IDENTIFIER and SYSLOG_PID. The reader would also take PID
// from _PID, but names beginning with _ are refused because the journal sets those itself.
// Refusals quote at most 64 bytes of a key, so "_" and 1000 K's are shown as "_" and 63 K's. One
// bad key refuses the whole message: Message beside Time gives an error, not a shorter list of
// fields.
TEST(JournalFieldsToWriteTest, KeysBecomeTheFieldsTheyAreReadFromOrAreRefused) {
  const WriteCase cases[] = {
      {"the keys a user logs",
       {{"Message", "disk\nfull"},
        {"Sender", "backup"},
        {"PID", "42"},
        {"Level", "3"},
        {"Facility", "1"},
        {"CODE_LINE", "7"}},
       {"MESSAGE=disk\nfull", "SYSLOG_IDENTIFIER=backup", "SYSLOG_PID=42", "PRIORITY=3",
        "SYSLOG_FACILITY=1", "CODE_LINE=7"},
       ""},
      {"a journal field by its own name", {{"MESSAGE", "m"}}, {"MESSAGE=m"}, ""},
      {"the journal's own time",
       {{"Message", "m"}, {"Time", "5"}},
       {},
       "Time is set by the journal itself"},
      {"the journal's own host", {{"Host", "h"}}, {}, "Host is set by the journal itself"},
      {"a trusted field",
       {{"_PID", "1"}},
       {},
       "\"_PID\": fields beginning with _ are set by the journal itself"},
      {"a key in lower case",
       {{"Tag", "x"}},
       {},
       "\"Tag\" is no journal field name (A-Z, 0-9 and _, not beginning with a digit)"},
      {"a key beginning with a digit",
       {{"1X", "x"}},
       {},
       "\"1X\" is no journal field name (A-Z, 0-9 and _, not beginning with a digit)"},
      {"a key too long to quote whole",
       {{"_" + std::string(1000, 'K'), "x"}},
       {},
       "\"_" + std::string(63, 'K') +
           "...\": fields beginning with _ are set by the journal itself"},
      {"a NUL byte", {{"MESSAGE", std::string("a\0b", 3)}}, {}, "a field cannot hold a NUL byte"},
      {"no field at all", {}, {}, "a message without fields cannot go to the journal"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const qz::Result<std::vector<std::string>> fields = fieldsToWrite(c.message);
    EXPECT_EQ(fields.ok(), c.error.empty());
    // The fields exist only on success; on a refusal only the error text below is compared.
    if (fields) {
      EXPECT_EQ(*fields, c.fields);
    }
    EXPECT_EQ(fields ? std::string() : fields.error(), c.error);
  }
}

// A leading underscore is valid in a name here, since such fields are read and matched;
// fieldsToWrite refuses it by a rule of its own. The length limit is inclusive: 64 bytes pass and
// 65 do not.
TEST(JournalFieldNameTest, OnlyUpperCaseDigitsAndUnderscoresUpToSixtyFourBytes) {
  EXPECT_TRUE(isFieldName("MESSAGE"));
  EXPECT_TRUE(isFieldName("_SYSTEMD_UNIT"));
  EXPECT_TRUE(isFieldName("A1"));
  EXPECT_TRUE(isFieldName(std::string(64, 'A')));
  EXPECT_FALSE(isFieldName(std::string(65, 'A')));
  EXPECT_FALSE(isFieldName(""));
  EXPECT_FALSE(isFieldName("1A"));
  EXPECT_FALSE(isFieldName("Message"));
  EXPECT_FALSE(isFieldName("A-B"));
  // A match or a written field is one string of the form NAME=value, so a name holding '=' would
  // be split in the wrong place.
  EXPECT_FALSE(isFieldName("A=B"));
}

}  // namespace
}  // namespace vek::journal
