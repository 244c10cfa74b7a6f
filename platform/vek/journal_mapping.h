// How the system journal meets the store's messages, apart from the journal library: an
// entry's fields read as a message's keys, query terms become journal matches, and a message
// to be written becomes journal fields. docs/journal.md gives the rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/result.h"
#include "platform/vek/store_format.h"
#include "platform/vek/store_writer.h"
#include "platform/vek/vek.h"

namespace vek::journal {

// Whether `name` can name a journal field: 1 to 64 of A-Z, 0-9 and _, not beginning with a
// digit.
bool isFieldName(std::string_view name);

// Reads journal entries as messages. "Message" from MESSAGE; "Sender" from
// SYSLOG_IDENTIFIER, else _COMM; "PID" from _PID, else SYSLOG_PID; "Time" and "TimeNanoSec"
// from the realtime timestamp; "Host" from _HOSTNAME; "Level" from PRIORITY; "UID", "GID"
// from _UID, _GID; "Facility" from SYSLOG_FACILITY; every other field under its own name,
// including a fallback field that its key did not take (_COMM beside SYSLOG_IDENTIFIER).
// The mapped keys come first in that order, then the other fields in the entry's order.
class EntryReader {
 public:
  // `fields`: the entry's fields, each split at its first '=' into name and value;
  // `realtimeMicroseconds`: the entry's timestamp, when it has one. The result refers to
  // `fields` and to the reader, and holds until the next call.
  const std::vector<format::FieldView>& messageFields(
      const std::vector<format::FieldView>& fields,
      std::optional<std::uint64_t> realtimeMicroseconds);

 private:
  std::vector<std::uint8_t> slots_;
  std::vector<format::FieldView> message_;
  char seconds_[24] = {};
  char nanoseconds_[24] = {};
};

// Journal matches that select a superset of the entries a search's queries match, so the
// journal's own indexes skip what cannot match; the queries are still checked on every
// entry the journal hands over.
struct Filter {
  enum class Kind {
    kEverything,  // no match narrows the journal
    kNothing,     // no entry can match: no search is needed
    // entries that, for at least one conjunction, hold for each field it names one of the
    // values it gives that field (the journal's rule: matches on one field are alternatives,
    // matches on different fields all hold)
    kMatches,
  };
  Kind kind = Kind::kEverything;
  std::vector<std::vector<std::string>> conjunctions;

  bool operator==(const Filter&) const = default;
};

// The filter for a query list, a single query, or NULL (every message). A query with two
// terms of different values for one key matches nothing; so does a term on a key that no
// entry's message can hold.
Filter filterOf(const vek_object* queries);

// The journal fields ("NAME=value") that write `message`: "Message" as MESSAGE, "Sender" as
// SYSLOG_IDENTIFIER, "PID" as SYSLOG_PID, "Level" as PRIORITY, "Facility" as
// SYSLOG_FACILITY, any other key that is a journal field name as itself. The reason instead
// for a key the journal sets itself ("Time", "TimeNanoSec", "Host", "UID", "GID",
// names beginning with _), a key that is no field name, a NUL byte, or no field at all.
qz::Result<std::vector<std::string>> fieldsToWrite(const Message& message);

}  // namespace vek::journal
