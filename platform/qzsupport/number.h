// A number as the host framework holds it: an integer that keeps its width and
// signedness, or a floating-point value that keeps its precision (a float stays a float).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace qz {

class Number {
 public:
  using Storage = std::variant<std::int8_t, std::int16_t, std::int32_t, std::int64_t, std::uint8_t,
                               std::uint16_t, std::uint32_t, std::uint64_t, float, double>;

  template <typename T>
  requires std::is_arithmetic_v<T> &&(!std::is_same_v<T, bool>)explicit Number(T value)
      : storage_(value) {}

  const Storage& storage() const { return storage_; }

  template <typename T>
  bool holds() const {
    return std::holds_alternative<T>(storage_);
  }
  template <typename T>
  T as() const {
    return std::get<T>(storage_);
  }

  bool isInteger() const;
  bool isSigned() const;
  // The value as an unsigned 64-bit integer when it is a non-negative integer.
  std::optional<std::uint64_t> unsignedValue() const;
  // Plain decimal digits, with a minus sign in front when negative. Floating-point values
  // are written in the shortest form that reads back as the same value ("0.2" for 0.2f).
  std::string decimalText() const;

  friend bool operator==(const Number&, const Number&) = default;

 private:
  Storage storage_;
};

}  // namespace qz
