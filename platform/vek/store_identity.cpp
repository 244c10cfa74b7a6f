// A store's identity, read from the store object itself.
#include "platform/vek/store_identity.h"

#include "platform/vek/vek_objects.h"

namespace vek {

std::optional<StoreIdentity> storeIdentity(vek_object* store) {
  if (store == nullptr || store->kind != ObjectKind::kStore) return std::nullopt;
  return static_cast<const Store*>(store)->identity();
}

}  // namespace vek
