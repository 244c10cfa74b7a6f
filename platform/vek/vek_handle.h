// Handle: one share of a log-store object, given back with vek_release when the handle goes,
// so that every path out of a C++ caller releases what it holds.
//
//   vek::Handle store(vek_open_path(nullptr, 0));
//   if (!store) return;
//   vek::Handle response(vek_match(store.get(), nullptr, &resume, VEK_START_NEWEST, 500, 0, -1));
#pragma once

#include <utility>

#include "base/errors/result.h"
#include "platform/vek/vek.h"

namespace vek {

class Handle {
 public:
  Handle() = default;
  // Takes over the caller's share of `object` (NULL holds nothing).
  explicit Handle(vek_object* object) : object_(object) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  ~Handle() { vek_release(object_); }

  vek_object* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Gives back the share held now and takes over `object`'s.
  void reset(vek_object* object = nullptr) { vek_release(std::exchange(object_, object)); }
  // Hands the share to the caller, who releases it.
  [[nodiscard]] vek_object* release() { return std::exchange(object_, nullptr); }

 private:
  vek_object* object_ = nullptr;
};

// The object an opener gave, handed to the caller, or NULL when it gave the reason instead:
// what a C function or a DefaultStoreOpener returns, having no place for the reason.
inline vek_object* releasedOrNull(qz::Result<Handle> opened) {
  return opened ? opened->release() : nullptr;
}

}  // namespace vek
