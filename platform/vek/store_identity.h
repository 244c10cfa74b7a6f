// Which store an opened store is, and where its files are, so that a reader can say what it
// read rather than guess it from the default-store rule:
//
//   vek::Handle store(vek_open_path(nullptr, 0));
//   storeIdentity(store.get())  // {"native", {"/var/log/vek"}}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vek/vek.h"

namespace vek {

struct StoreIdentity {
  std::string_view kind;  // "journal" or "native"
  // The folders its files are in, each once, as the store was opened over them: the native
  // store's directory; for the journal, the folder of each of its files in the order given.
  std::vector<std::string> folders;

  friend bool operator==(const StoreIdentity&, const StoreIdentity&) = default;
};

inline constexpr std::string_view kJournalStoreKind = "journal";
inline constexpr std::string_view kNativeStoreKind = "native";

// The identity of `store`; nothing when it is no store (NULL included).
std::optional<StoreIdentity> storeIdentity(vek_object* store);

}  // namespace vek
