// System log message collector: the newest messages of the default system log store, one
// line each, oldest first, cut at a soft limit behind a "..." line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/system/system.h"
#include "collectors/store_narrowing.h"
#include "logitem/log_item.h"
#include "platform/vek/store_identity.h"
#include "platform/vek/vek.h"

namespace logs {

// Told, once per search, which store it opened: nothing when the default store could not be
// opened. The reporter names from it the store it read.
using StoreOpenedSink = std::function<void(const std::optional<vek::StoreIdentity>&)>;

// How a system log item is made beyond its default form; the defaults make it as it always was.
struct StoreItemOptions {
  StoreNarrowing narrowing;         // what the items search, beside their own query
  bool isoDates = false;            // dates as ISO 8601 with the offset, not in the locale's form
  bool utc = false;                 // with isoDates: in UTC
  StoreItemFacts* facts = nullptr;  // where the item's facts go, when given
};

// The text of the newest messages matching `query` (NULL: every message), never nothing.
// When `lastModified` is given it receives the date of the newest message taken that has
// both "Message" and "Time", or nothing. `options` gives the dates' form and where the facts
// go; its narrowing is the caller's to put into `query`.
Text stringWithResultsOfVEKQuery(const platform::System& system, vek_object* query,
                                 std::uint64_t maxSize, std::optional<qz::Date>* lastModified,
                                 const StoreOpenedSink& storeOpened = {},
                                 const StoreItemOptions& options = {});

// The item of every message (of the narrowing's, when one is given); always made.
std::optional<LogItem> vekMessagesItem(const platform::System& system, std::uint64_t maxSize,
                                       const StoreOpenedSink& storeOpened = {},
                                       const StoreItemOptions& options = {});

// The item of the kernel's messages; nothing when the query list cannot be created.
std::optional<LogItem> kernelMessagesItem(const platform::System& system, std::uint64_t maxSize,
                                          const StoreOpenedSink& storeOpened = {},
                                          const StoreItemOptions& options = {});

}  // namespace logs
