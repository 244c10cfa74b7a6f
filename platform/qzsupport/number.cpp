// Number: width-preserving numbers of the host framework.
#include "platform/qzsupport/number.h"

#include <charconv>
#include <type_traits>

namespace qz {

// Answers questions about a number by visiting the variant, so each answer depends on the type
// actually held and nothing is converted beforehand. The generic lambdas are compiled once for
// each alternative, and type traits choose the branch.
bool Number::isInteger() const {
  return std::visit([](auto v) { return std::is_integral_v<decltype(v)>; }, storage_);
}

bool Number::isSigned() const {
  // Float and double count as signed too, so signed integers need isInteger() as well.
  return std::visit([](auto v) { return std::is_signed_v<decltype(v)>; }, storage_);
}

std::optional<std::uint64_t> Number::unsignedValue() const {
  return std::visit(
      [](auto v) -> std::optional<std::uint64_t> {
        using T = decltype(v);
        if constexpr (std::is_integral_v<T>) {
          if (v < 0) return std::nullopt;
          return static_cast<std::uint64_t>(v);
        } else {
          // A floating-point value gives nothing even when it is whole, such as 5.0.
          return std::nullopt;
        }
      },
      storage_);
}

std::string Number::decimalText() const {
  return std::visit(
      [](auto v) {
        char buffer[64];
        using T = decltype(v);
        std::to_chars_result result{};
        if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
          result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int>(v));
        } else {
          // Without a format argument to_chars picks the shortest form, which may have an
          // exponent: 1e22 gives "1e+22".
          result = std::to_chars(buffer, buffer + sizeof buffer, v);
        }
        return std::string(buffer, result.ptr);
      },
      storage_);
}

}  // namespace qz
