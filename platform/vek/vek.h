/* The system log store's client interface: opaque, reference-counted handles for stores,
 * queries, query lists, responses and messages; results through return values and out
 * places. Whoever opens, creates or receives an object gives it back with vek_release.
 * A message belongs to its response; key and value strings belong to their message. A
 * message stays readable until the next vek_next on its response, which may read the next
 * message in its place, or for as long as a share taken of it with vek_retain is held.
 *
 * Behind it is a native store (docs/store-format.md) or, as the default store where the
 * machine has one, the system journal (docs/journal.md). Positions are handed out by
 * vek_match. In a native store a position is a byte offset in the data file at which a
 * record ends, valid in any store object of that directory while the store grows; in the
 * journal it stands for a place in the store's walk of its files (a cursor per file) and is
 * valid only in the store object that gave it.
 * Objects may be released from any thread, but one object is used by one thread at a
 * time. */
#ifndef PLATFORM_VEK_VEK_H
#define PLATFORM_VEK_VEK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vek_object vek_object;

enum {
  VEK_KIND_QUERY = 1,
  VEK_KIND_QUERY_LIST = 2,
};

enum {
  VEK_OP_EQUAL = 1,
  VEK_OP_AT_LEAST = 2, /* the value, a whole decimal number, is at least the term's */
  VEK_OP_AT_MOST = 3,  /* the value, a whole decimal number, is at most the term's */
};

#define VEK_START_NEWEST UINT64_MAX

/* A store: `path` names a native store directory, or NULL for the platform's default system
 * log store (the system journal where the machine has one, else the native store in
 * /var/log/vek; docs/journal.md). `options` is 0 (anything else is refused). NULL when the
 * store cannot be opened: the directory does not exist, or its data file is unreadable,
 * foreign or of a newer format; for NULL, also when there is no default store. An existing
 * directory without a data file is an empty store; later appends are seen. */
vek_object* vek_open_path(const char* path, uint32_t options);

/* A new, empty query (kind 1) or query list (kind 2); NULL for any other kind. */
vek_object* vek_new(uint32_t kind);

/* Adds a term to a query: with VEK_OP_EQUAL, "the message's value for key equals value";
 * with VEK_OP_AT_LEAST or VEK_OP_AT_MOST, "the message's value for key, read as a whole
 * decimal number, is at least (at most) value", which must itself be a whole decimal number
 * (an optional '-', then 1 to 18 digits). 0 on success; -1 for an object that is no query, a
 * NULL key or value, another operation, or a bound that is no such number. A message's value
 * for a key is that of its first field with the key; a message without the key fails the
 * term, and so does one whose value is no whole decimal number for a bound. A query without
 * terms matches every message.
 * Bounds narrow a search, not only its check: "Level" at most N is "this priority or more
 * urgent" (the journal's own index of PRIORITY finds them), and bounds on "Time" (seconds
 * since 1970) are a window the search seeks to rather than walks to: it starts at the newest
 * message of the window and ends where the window does. A query list's window is the span
 * of its queries' windows. The seek takes the store's messages to stand in time order, as
 * their writers stamp them: the journal by each file's time index, the native store by
 * bisecting its data file; a message whose time stands out of order may so be passed. */
int vek_set_query(vek_object* query, const char* key, const char* value, uint32_t operation);

/* The list holds the query on its own account: the caller may release its own share. A list
 * matches a message when any of its queries does; an empty list matches every message, as
 * NULL does. Anything but a query appended to a query list is ignored. */
void vek_append(vek_object* query_list, vek_object* query);

/* At most `count` messages matching `query_list` (NULL: every message; a single query also
 * serves), searched from `start` (VEK_START_NEWEST: the newest end) in `direction` (-1: newer
 * to older). Writes to `resume` (when not NULL) the position from which the next search
 * continues with the next older messages. NULL when no further message matches. The response
 * stays readable after the store is released. `duration` is a time limit in seconds, 0 =
 * none; a search that runs out of time before finding a match gives an empty response, not
 * NULL, so that the caller can go on from `resume`.
 * Refused (NULL, `resume` untouched): direction +1 (only backward searches exist), count 0,
 * an object that is no store, a query list of another kind, or a journal start position that
 * this store object never handed out. Damaged, torn or foreign bytes in a native data file
 * are passed over; the search costs time in proportion to what it passes, not to the size of
 * the store. */
vek_object* vek_match(vek_object* store, vek_object* query_list, uint64_t* resume, uint64_t start,
                      uint64_t count, uint32_t duration, int32_t direction);

/* The boots of the machine whose messages a store holds, oldest first, as a response with one
 * message per boot: "Boot" (its ID, 32 lowercase hex digits), "FirstTime" and "LastTime"
 * (seconds since 1970 of its oldest and newest message). A term "_BOOT_ID" equal to an ID
 * selects the messages of that boot. An empty response for a journal without entries; NULL
 * for a store that keeps no boots (a native store) or an object that is no store. */
vek_object* vek_boots(vek_object* store);

/* The next message of a response, in the response's order; NULL after the last. */
vek_object* vek_next(vek_object* response);

/* The value of `key` in a message, or NULL when the message lacks it. */
const char* vek_get(vek_object* message, const char* key);

/* The name of the message's n-th key, or NULL when n is past the last key. */
const char* vek_key(vek_object* message, uint32_t n);

/* The value of the message's n-th field (the key vek_key gives for n), or NULL when n is past
 * the last key. Unlike vek_get, it reaches every field of a key that occurs more than once. */
const char* vek_value(vek_object* message, uint32_t n);

/* Takes one more share of an object; returns it. A share of a message is a share of its
 * response: it keeps the message readable after the response's other shares are released. */
vek_object* vek_retain(vek_object* object);

/* Gives back the caller's share of an object. NULL is ignored. */
void vek_release(vek_object* object);

#ifdef __cplusplus
}
#endif

#endif /* PLATFORM_VEK_VEK_H */
