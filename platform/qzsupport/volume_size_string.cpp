// Display text of a byte count in decimal units.
#include "platform/qzsupport/volume_size_string.h"

#include <array>
#include <string>

namespace qz {
namespace {

platform::Text ascii(const std::string& s) { return platform::Text(s.begin(), s.end()); }

}  // namespace

std::optional<platform::Text> volumeSizeString(const Number& byteCount) {
  const std::optional<std::uint64_t> count = byteCount.unsignedValue();
  if (!count) return std::nullopt;
  if (*count < 1000) return ascii(std::to_string(*count) + (*count == 1 ? " byte" : " bytes"));

  static constexpr std::array<const char*, 6> kUnits = {"KB", "MB", "GB", "TB", "PB", "EB"};
  // Work in tenths of the unit with integer arithmetic, so that the largest counts stay exact.
  std::size_t unit = 0;
  std::uint64_t divisor = 1000;
  while (unit + 1 < kUnits.size() && *count / divisor >= 1000) {
    divisor *= 1000;
    ++unit;
  }
  const std::uint64_t whole = *count / divisor;
  const std::uint64_t remainder = *count % divisor;
  // Round half up to one decimal: tenths = round(remainder * 10 / divisor).
  std::uint64_t tenths = (remainder / (divisor / 100) + 5) / 10;
  std::uint64_t shownWhole = whole;
  if (tenths == 10) {
    tenths = 0;
    ++shownWhole;
  }
  if (shownWhole == 1000 && unit + 1 < kUnits.size()) {
    return ascii("1.0 " + std::string(kUnits[unit + 1]));
  }
  return ascii(std::to_string(shownWhole) + "." + std::to_string(tenths) + " " + kUnits[unit]);
}

}  // namespace qz
