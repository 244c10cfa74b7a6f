// Selections of the system log store's messages as items of their own (this boot's errors,
// one unit's messages, the core dump handler's records), in the system log item's lines and
// by its soft limit, and the facts they are selected by (the current boot's ID).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/system/system.h"
#include "collectors/system_log.h"
#include "logitem/log_item.h"
#include "platform/vek/boot_choice.h"
#include "platform/vek/vek_handle.h"

namespace logs {

// A term of a query: the message's value for `key` equal to `value`, or, read as a whole
// number, at least or at most it (the operations of vek_set_query).
struct Term {
  std::string key;
  std::string value;
  std::uint32_t operation = VEK_OP_EQUAL;
};

// Terms that a message must all meet.
using Conjunction = std::vector<Term>;

// A query list matching a message that meets any of the conjunctions (each with the
// narrowing's terms too, when one is given); an empty handle when one cannot be made.
vek::Handle queryListOf(const std::vector<Conjunction>& conjunctions,
                        const StoreNarrowing* narrowing = nullptr);

struct StoreSelection {
  vek_object* queryList;  // borrowed
  std::u16string_view name;
  std::uint64_t maxSize;
  // What was selected, said after the store's place in "source" ("unit cron.service").
  std::u16string_view label;
  // The kind of store the selection means something in ("journal"); any when empty.
  std::string_view storeKind;
  // The dates' form and where the facts go.
  StoreItemOptions options = {};
};

// The item of the default store's newest messages that the selection's query list matches,
// with the store's place as its "path" and, followed by the label, its "source"; nothing when
// the default store cannot be opened (the system log item has said so already) or is not of
// the selection's kind.
std::optional<LogItem> storeSelectionItem(const platform::System& system,
                                          const StoreSelection& selection,
                                          const StoreOpenedSink& storeOpened = {});

// The kind of the default store ("journal", "native"), nothing when it cannot be opened.
std::optional<std::string> defaultStoreKind();

// The boots the default store knows, oldest first; nothing for a store that keeps none or
// none at all.
std::optional<std::vector<vek::Boot>> defaultStoreBoots();

// The boot before `current` among `boots` (oldest first): the one just before it, or, when
// `current` is not among them, the newest.
std::optional<vek::Boot> previousBoot(const std::vector<vek::Boot>& boots,
                                      const std::optional<std::string>& current);

// "ID  FIRST  LAST" per boot, newest first, at most `count`, the times in UTC; the current
// boot marked "(this boot)".
Text bootListText(const std::vector<vek::Boot>& boots, const std::optional<std::string>& current,
                  std::size_t count);

// The boot time of the running system (btime of /proc/stat), seconds since 1970.
std::optional<std::int64_t> bootTime(const platform::FileSystem& files);

// The ID of the boot the machine is running, as the journal writes boot IDs (32 lowercase
// hex digits), from /proc/sys/kernel/random/boot_id; nothing when it cannot be read.
std::optional<std::string> currentBootId(const platform::FileSystem& files);

}  // namespace logs
