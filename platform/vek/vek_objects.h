// The objects behind the client's opaque handles. Stores, queries, query lists and
// responses carry their own count of shares; a message is part of its response, and a
// share of a message is a share of that response.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vek/store_format.h"
#include "platform/vek/store_identity.h"
#include "platform/vek/vek.h"
#include "platform/vek/vek_handle.h"

namespace vek {

enum class ObjectKind : std::uint32_t {
  kQuery = VEK_KIND_QUERY,
  kQueryList = VEK_KIND_QUERY_LIST,
  kStore = 100,
  kResponse,
  kMessage,
};

}  // namespace vek

struct vek_object {
  explicit vek_object(vek::ObjectKind kind) : kind(kind) {}
  vek_object(const vek_object&) = delete;
  vek_object& operator=(const vek_object&) = delete;
  virtual ~vek_object() = default;

  // The object whose shares stand for this one.
  virtual vek_object* owner() { return this; }

  const vek::ObjectKind kind;
  std::atomic<std::uint64_t> shares{1};
};

namespace vek {

// Every object that counts its own shares; tests read how many are alive.
class SharedObject : public vek_object {
 public:
  explicit SharedObject(ObjectKind kind);
  ~SharedObject() override;
};

// How a store knows the kernel's own messages: by the first value of one key. Each kind of
// store has its own (the journal a field that only the journal daemon sets).
struct KernelTerm {
  std::string_view key;
  std::string_view value;
};

// A whole decimal number as bounds compare them: an optional '-', then 1 to 18 digits;
// nothing for any other text.
std::optional<std::int64_t> wholeNumber(std::string_view text);

class Query : public SharedObject {
 public:
  using Term = std::pair<std::string, std::string>;  // key, value
  // "The value of key, as a whole number, is at least (or at most) limit."
  struct Bound {
    std::string key;
    bool atLeast = false;
    std::int64_t limit = 0;
    bool operator==(const Bound&) const = default;
  };

  Query() : SharedObject(ObjectKind::kQuery) {}
  void addEqualTerm(std::string key, std::string value);
  void addBound(Bound bound) { bounds_.push_back(std::move(bound)); }
  // From now on the query matches only the kernel's own messages, as the searched store
  // knows them.
  void selectKernel() { kernelOnly_ = true; }
  bool kernelOnly() const { return kernelOnly_; }
  // True when every term holds: the message has the key and its first value for the key
  // equals the term's value; and, for a kernel query, `kernel` holds too. A query without
  // terms matches every message.
  bool matches(const std::vector<format::FieldView>& fields, const KernelTerm& kernel) const;
  const std::vector<Term>& terms() const { return terms_; }
  const std::vector<Bound>& bounds() const { return bounds_; }

 private:
  std::vector<Term> terms_;
  std::vector<Bound> bounds_;
  bool kernelOnly_ = false;
};

class QueryList : public SharedObject {
 public:
  QueryList() : SharedObject(ObjectKind::kQueryList) {}
  void append(vek_object* query) { queries_.emplace_back(vek_retain(query)); }
  // True when any query matches; an empty list matches every message.
  bool matches(const std::vector<format::FieldView>& fields, const KernelTerm& kernel) const;
  // Every element is a Query.
  const std::vector<Handle>& queries() const { return queries_; }

 private:
  std::vector<Handle> queries_;
};

// Whether a message matches what a search was given: a query list, a single query, or
// NULL for every message; `kernel` is how the searched store knows the kernel's messages.
bool matchesQueries(const vek_object* queries, const std::vector<format::FieldView>& fields,
                    const KernelTerm& kernel);

// The span of "Time" (seconds since 1970, both ends included) that a search's queries can
// match at all; an end left open is unbounded. A search seeks to it rather than walking.
struct TimeWindow {
  std::optional<std::int64_t> since;
  std::optional<std::int64_t> until;
  bool operator==(const TimeWindow&) const = default;
};

// The window of a query list, a single query or NULL (unbounded): a query's from its bounds
// and whole-number equal terms on "Time", a list's the span of its queries' windows.
TimeWindow timeWindowOf(const vek_object* queries);

class Response;

// A message's keys and values as the client reads them: each followed by a NUL, one after
// the other, with where each begins.
struct PackedMessage {
  std::string bytes;
  std::vector<std::uint32_t> offsets;  // key 0, value 0, key 1, value 1, ...
};

// Packs `fields` into `packed`, copying their bytes.
void packFields(const std::vector<format::FieldView>& fields, PackedMessage& packed);
// Packs `fields` into `buffer` itself, where they lie, and hands the buffer to `packed`: no
// copy of a long message. That needs each key and value to lie after the one before it and
// beyond where it is packed to, as a record's head and length fields make them; for fields
// that do not, it copies as packFields does.
void packFieldsInPlace(const std::vector<format::FieldView>& fields, std::string&& buffer,
                       PackedMessage& packed);

// One message of a response. It lives while it is the response's current message (until the
// next step) or while a share taken of it with vek_retain is held; that share counts for the
// response too, which it keeps alive.
class ResponseMessage : public vek_object {
 public:
  ResponseMessage(Response& response, PackedMessage&& packed);
  ~ResponseMessage() override;
  vek_object* owner() override;

  const char* key(std::uint32_t n) const;
  const char* valueAt(std::uint32_t n) const;
  // The first value of `key`.
  const char* value(std::string_view key) const;

 private:
  friend class Response;
  Response& response_;
  PackedMessage packed_;
  std::uint64_t retained_ = 0;  // shares taken of this message; under the response's lock
};

// Where a response's messages come from, in the response's order, one at a time: a store
// can read each message only when the client steps to it, so that a response never holds
// more than the message being read.
class MessageSource {
 public:
  virtual ~MessageSource() = default;
  // Packs the next message into `packed`; false after the last.
  virtual bool next(PackedMessage& packed) = 0;
};

// A response's messages held from the search on, for a store that cannot read a message
// again later; each is handed over as it was packed, and goes from here when handed.
class HeldMessages : public MessageSource {
 public:
  void add(const std::vector<format::FieldView>& fields);
  bool next(PackedMessage& packed) override;

 private:
  std::deque<PackedMessage> messages_;
};

class Response : public SharedObject {
 public:
  explicit Response(std::unique_ptr<MessageSource> source);
  ~Response() override;

  // Steps to the next message: the one stepped from goes first, unless a share of it is held.
  ResponseMessage* next();
  // A share of `message` taken or given back (its response's share is counted apart).
  void retainMessage(ResponseMessage& message);
  void releaseMessage(ResponseMessage& message);

 private:
  std::unique_ptr<MessageSource> source_;
  std::mutex lock_;  // shares of messages may be given back from any thread
  ResponseMessage* current_ = nullptr;
  std::vector<ResponseMessage*> retained_;  // messages stepped past that a share holds
};

// A store behind the client operations. Each kind of store (the native store, the system
// journal) is a subclass with its own search and its own meaning of a position; the client
// checks the arguments, a store only searches.
class Store : public SharedObject {
 public:
  Store() : SharedObject(ObjectKind::kStore) {}

  struct Search {
    const vek_object* queries = nullptr;  // a query list, a query, or NULL for all
    std::uint64_t start = 0;              // VEK_START_NEWEST or a position the store gave
    std::uint64_t count = 0;              // at least 1
    std::uint32_t durationSeconds = 0;    // 0: no time limit
  };
  struct Result {
    // The matching messages, newest first; NULL when no further message matches.
    Handle response;
    // Where the next search continues; nothing when the search was refused (the start is
    // no position of this store), which leaves the caller's resume place untouched.
    std::optional<std::uint64_t> resume;
  };
  virtual Result match(const Search& search) = 0;
  // The boots the store's messages come from, as vek_boots hands them out; NULL for a store
  // that keeps none.
  virtual Handle boots() { return Handle(); }
  // What the store could not read since the last call, as log lines; empty for none.
  virtual std::string takeReadProblems() { return {}; }
  // Which kind of store this is and where its files are.
  virtual StoreIdentity identity() const = 0;
};

}  // namespace vek
