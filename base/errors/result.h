// How product code says that something failed: a Result<T> is the value, or the one-line
// text of what went wrong, ready for the user; Result<void> (Status) is success or that text.
// One convention in place of errors in optional texts, variants, out-parameters and
// exceptions:
//
//   Result<Config> readConfig(const std::string& path);
//   if (Result<Config> config = readConfig(path); !config) return fail(config.error());
//   use(*config);
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace qz {

// What went wrong, as the line that says so.
struct Error {
  std::string text;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit
  Result(Error error) : storage_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return storage_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& value() & { return std::get<0>(storage_); }
  const T& value() const& { return std::get<0>(storage_); }
  T&& value() && { return std::get<0>(std::move(storage_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The error's text; only when not ok().
  const std::string& error() const { return std::get<1>(storage_).text; }

 private:
  std::variant<T, Error> storage_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.text)), failed_(true) {}  // NOLINT: implicit

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

// Success or the text of what went wrong.
using Status = Result<void>;

}  // namespace qz
