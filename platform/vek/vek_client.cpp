// The client interface over every kind of store: share counting, queries and their
// matching, and the argument checks around a store's search.
#include <algorithm>
#include <charconv>
#include <new>

#include "platform/vek/default_store.h"
#include "platform/vek/native_store.h"
#include "platform/vek/vek_objects.h"
#include "platform/vek/vek_testing.h"

namespace vek {
namespace {

// Rises and falls with SharedObject construction and destruction. A ResponseMessage derives from
// vek_object directly, so messages are not counted. It is atomic because objects may be released
// from any thread.
std::atomic<std::int64_t> liveObjects{0};
std::atomic<std::uint64_t> matchCalls{0};

// The kind tag stands in for a runtime type check: each static_cast below relies on it, and a NULL
// object simply fails it.
bool is(const vek_object* object, ObjectKind kind) {
  return object != nullptr && object->kind == kind;
}

}  // namespace

// Anything that is neither NULL nor a query is cast to a query list unchecked, so callers must
// pass only those kinds; vek_match refuses others before a search starts.
bool matchesQueries(const vek_object* queries, const std::vector<format::FieldView>& fields,
                    const KernelTerm& kernel) {
  if (queries == nullptr) return true;
  if (is(queries, ObjectKind::kQuery)) {
    return static_cast<const Query*>(queries)->matches(fields, kernel);
  }
  return static_cast<const QueryList*>(queries)->matches(fields, kernel);
}

namespace testing {
std::int64_t liveObjectCount() { return liveObjects.load(); }
std::uint64_t matchCallCount() { return matchCalls.load(); }
}  // namespace testing

SharedObject::SharedObject(ObjectKind kind) : vek_object(kind) { ++liveObjects; }
SharedObject::~SharedObject() { --liveObjects; }

void Query::addEqualTerm(std::string key, std::string value) {
  terms_.emplace_back(std::move(key), std::move(value));
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  // The sign is not counted, so "-" alone has no digits and is refused. Eighteen digits at most
  // stay below 2^63 (about 9.2 * 10^18), so the parse cannot overflow.
  const std::size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
  if (digits == 0 || digits > 18) return std::nullopt;
  std::int64_t number = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The parse must consume the whole text: "12a" stops at the "a" and gives nothing.
  if (problem != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

namespace {

// The window of one query: its bounds on Time, and an equal term on Time that names a whole
// number in the form a store writes it.
TimeWindow windowOfQuery(const Query& query) {
  // Terms of one query must all hold, so each can only tighten the window: lower bounds of 100 and
  // 200 leave since at 200. Contradictory bounds leave since greater than until.
  TimeWindow window;
  const auto narrowSince = [&](std::int64_t since) {
    window.since = window.since ? std::max(*window.since, since) : since;
  };
  const auto narrowUntil = [&](std::int64_t until) {
    window.until = window.until ? std::min(*window.until, until) : until;
  };
  for (const Query::Bound& bound : query.bounds()) {
    if (bound.key != "Time") continue;
    if (bound.atLeast) {
      narrowSince(bound.limit);
    } else {
      narrowUntil(bound.limit);
    }
  }
  for (const auto& [key, value] : query.terms()) {
    if (key != "Time") continue;
    const std::optional<std::int64_t> time = wholeNumber(value);
    // Equal terms compare text, not numbers. "007" parses as 7, which prints as "7", so the term
    // leaves the window alone instead of seeking to a time whose text would not match it.
    if (time && std::to_string(*time) == value) {
      narrowSince(*time);
      narrowUntil(*time);
    }
  }
  return window;
}

}  // namespace

TimeWindow timeWindowOf(const vek_object* queries) {
  if (queries == nullptr) return {};
  if (is(queries, ObjectKind::kQuery)) return windowOfQuery(*static_cast<const Query*>(queries));
  const auto& list = static_cast<const QueryList*>(queries)->queries();
  // An empty list matches every message, so its window must be open; this also guards the front()
  // below.
  if (list.empty()) return {};
  // Starts from the first query's window, because a default window would already mean unbounded
  // and the loop could never close it. Visiting the first query again in the loop changes nothing.
  TimeWindow span = windowOfQuery(*static_cast<const Query*>(list.front().get()));
  for (const Handle& query : list) {
    const TimeWindow window = windowOfQuery(*static_cast<const Query*>(query.get()));
    // Any query may match, so the span takes the earliest since and the latest until, and one open
    // end opens that end for good. Windows 100 to 200 and 150 to open give since 100 and no until.
    span.since = span.since && window.since ? std::optional(std::min(*span.since, *window.since))
                                            : std::nullopt;
    span.until = span.until && window.until ? std::optional(std::max(*span.until, *window.until))
                                            : std::nullopt;
  }
  return span;
}

namespace {

// Whether the message's first value for `key` is `value`.
bool firstValueIs(const std::vector<format::FieldView>& fields, std::string_view key,
                  std::string_view value) {
  for (const format::FieldView& field : fields) {
    // The first field with the key decides, even when a later field with the same key holds the
    // wanted value.
    if (field.key == key) return field.value == value;
  }
  return false;
}

}  // namespace

bool Query::matches(const std::vector<format::FieldView>& fields, const KernelTerm& kernel) const {
  // The kernel term comes from the store being searched, so the same query can serve different
  // kinds of store.
  if (kernelOnly_ && !firstValueIs(fields, kernel.key, kernel.value)) return false;
  for (const auto& [key, value] : terms_) {
    if (!firstValueIs(fields, key, value)) return false;
  }
  for (const Bound& bound : bounds_) {
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const format::FieldView& f) { return f.key == bound.key; });
    if (field == fields.end()) return false;
    const std::optional<std::int64_t> number = wholeNumber(field->value);
    // Limits are inclusive: with a limit of 4, a value of 4 passes both kinds of bound. Text that
    // is no whole number fails either one.
    if (!number || (bound.atLeast ? *number < bound.limit : *number > bound.limit)) return false;
  }
  return true;
}

bool QueryList::matches(const std::vector<format::FieldView>& fields,
                        const KernelTerm& kernel) const {
  // Without this the loop would find no matching query and an empty list would match nothing.
  if (queries_.empty()) return true;
  for (const Handle& query : queries_) {
    if (static_cast<const Query*>(query.get())->matches(fields, kernel)) return true;
  }
  return false;
}

}  // namespace vek

using vek::ObjectKind;

extern "C" {

vek_object* vek_open_path(const char* path, uint32_t options) {
  if (options != 0) return nullptr;
  // The C interface has no place for the reason a store cannot be opened: NULL says it.
  return path == nullptr ? vek::openDefaultStore()
                         : vek::releasedOrNull(vek::openNativeStore(path));
}

vek_object* vek_new(uint32_t kind) {
  // Exceptions must not cross the C interface, so running out of memory becomes NULL here, as in
  // the other entry points that may allocate.
  try {
    if (kind == VEK_KIND_QUERY) return new vek::Query;
    if (kind == VEK_KIND_QUERY_LIST) return new vek::QueryList;
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

int vek_set_query(vek_object* query, const char* key, const char* value, uint32_t operation) {
  if (!vek::is(query, ObjectKind::kQuery) || key == nullptr || value == nullptr) return -1;
  try {
    auto* terms = static_cast<vek::Query*>(query);
    switch (operation) {
      case VEK_OP_EQUAL:
        terms->addEqualTerm(key, value);
        break;
      case VEK_OP_AT_LEAST:
      case VEK_OP_AT_MOST: {
        const std::optional<std::int64_t> limit = vek::wholeNumber(value);
        // Refused before anything is added, so the query keeps the terms it had.
        if (!limit) return -1;
        terms->addBound({key, operation == VEK_OP_AT_LEAST, *limit});
        break;
      }
      default:
        return -1;
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

void vek_append(vek_object* query_list, vek_object* query) {
  if (!vek::is(query_list, ObjectKind::kQueryList) || !vek::is(query, ObjectKind::kQuery)) return;
  try {
    static_cast<vek::QueryList*>(query_list)->append(query);
  } catch (const std::bad_alloc&) {
  }
}

vek_object* vek_match(vek_object* store, vek_object* query_list, uint64_t* resume, uint64_t start,
                      uint64_t count, uint32_t duration, int32_t direction) {
  // Counted before the argument checks, so refused calls count too.
  ++vek::matchCalls;
  if (!vek::is(store, ObjectKind::kStore) || direction != -1 || count == 0) return nullptr;
  if (query_list != nullptr && !vek::is(query_list, ObjectKind::kQueryList) &&
      !vek::is(query_list, ObjectKind::kQuery)) {
    return nullptr;
  }
  vek::Store::Result result;
  try {
    result = static_cast<vek::Store*>(store)->match({query_list, start, count, duration});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The position is written even when the response is NULL, as long as the store gave one; a
  // refused search gives none and leaves the caller's value as it was.
  if (resume != nullptr && result.resume) *resume = *result.resume;
  return result.response.release();
}

vek_object* vek_boots(vek_object* store) {
  if (!vek::is(store, ObjectKind::kStore)) return nullptr;
  try {
    // A store that does not override boots() returns an empty handle, which becomes NULL here.
    return static_cast<vek::Store*>(store)->boots().release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

vek_object* vek_next(vek_object* response) {
  if (!vek::is(response, ObjectKind::kResponse)) return nullptr;
  try {
    return static_cast<vek::Response*>(response)->next();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const char* vek_get(vek_object* message, const char* key) {
  if (!vek::is(message, ObjectKind::kMessage) || key == nullptr) return nullptr;
  return static_cast<vek::ResponseMessage*>(message)->value(key);
}

const char* vek_key(vek_object* message, uint32_t n) {
  if (!vek::is(message, ObjectKind::kMessage)) return nullptr;
  return static_cast<vek::ResponseMessage*>(message)->key(n);
}

const char* vek_value(vek_object* message, uint32_t n) {
  if (!vek::is(message, ObjectKind::kMessage)) return nullptr;
  return static_cast<vek::ResponseMessage*>(message)->valueAt(n);
}

vek_object* vek_retain(vek_object* object) {
  if (object == nullptr) return object;
  if (vek::is(object, ObjectKind::kMessage)) {
    auto* message = static_cast<vek::ResponseMessage*>(object);
    // A message share is counted twice: on the message, so that it outlives the next step, and on
    // its response below, so that the response outlives its other shares.
    static_cast<vek::Response*>(message->owner())->retainMessage(*message);
  }
  // Relaxed order is enough, since the caller already holds a share and the count cannot reach
  // zero meanwhile.
  object->owner()->shares.fetch_add(1, std::memory_order_relaxed);
  return object;
}

void vek_release(vek_object* object) {
  if (object == nullptr) return;
  // Looked up first, because giving back the message's share may end the message, after which
  // `object` must not be touched.
  vek_object* owner = object->owner();
  // The message's own share first: the response's share may be the last one.
  if (vek::is(object, ObjectKind::kMessage)) {
    static_cast<vek::Response*>(owner)->releaseMessage(*static_cast<vek::ResponseMessage*>(object));
  }
  // fetch_sub returns the count before the decrement, so 1 means this was the last share. The
  // acquire-release order makes what other threads did before their releases visible to the thread
  // that deletes.
  if (owner->shares.fetch_sub(1, std::memory_order_acq_rel) == 1) delete owner;
}
}
