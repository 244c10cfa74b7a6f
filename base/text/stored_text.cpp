// The direct 8-bit form is made once, when the text is stored.
#include "base/text/stored_text.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

std::optional<std::string> directFormOf(const Text& text) {
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit != 0 && unit < 0x80; });
  if (!ascii) return std::nullopt;
  return std::string(text.begin(), text.end());
}

}  // namespace

StoredText::StoredText(Text text) : text_(std::move(text)), direct_(directFormOf(text_)) {}

const char* StoredText::directRomanCodePageBytes() const {
  return direct_ ? direct_->c_str() : nullptr;
}

}  // namespace platform
