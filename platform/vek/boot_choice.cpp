// Boots read from vek_boots' response, and the rules of naming one.
#include "platform/vek/boot_choice.h"

#include <cctype>
#include <charconv>

#include "platform/vek/vek_handle.h"

namespace vek {
namespace {

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// The ID in `choice` in the journal's form (lowercase, no dashes), or the empty text.
std::string bootIdOf(std::string_view choice) {
  std::string id;
  for (char c : choice) {
    if (c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
    id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return id.size() == 32 ? id : "";
}

std::optional<std::int64_t> offsetOf(std::string_view choice) {
  const std::size_t digits = choice.size() - (choice.starts_with('-') ? 1 : 0);
  if (digits == 0 || digits > 9) return std::nullopt;
  std::int64_t number = 0;
  const auto [end, problem] = std::from_chars(choice.data(), choice.data() + choice.size(), number);
  if (problem != std::errc() || end != choice.data() + choice.size()) return std::nullopt;
  return number;
}

std::int64_t numberOf(const char* text) {
  std::int64_t number = 0;
  if (text != nullptr) std::from_chars(text, text + std::char_traits<char>::length(text), number);
  return number;
}

}  // namespace

std::optional<std::vector<Boot>> bootsOf(vek_object* store, std::string* error) {
  Handle response(vek_boots(store));
  if (!response) {
    fail(error, "this store keeps no boots (only the journal does)");
    return std::nullopt;
  }
  std::vector<Boot> boots;
  while (vek_object* message = vek_next(response.get())) {
    const char* id = vek_get(message, "Boot");
    if (id == nullptr) continue;
    boots.push_back(
        {id, numberOf(vek_get(message, "FirstTime")), numberOf(vek_get(message, "LastTime"))});
  }
  return boots;
}

bool isBootChoice(std::string_view choice) {
  return offsetOf(choice).has_value() || !bootIdOf(choice).empty();
}

std::optional<Boot> chooseBoot(const std::vector<Boot>& boots, std::string_view choice,
                               std::string* error) {
  const auto count = static_cast<std::int64_t>(boots.size());
  if (const std::optional<std::int64_t> offset = offsetOf(choice)) {
    // 0 and -N count back from the newest, N forward from the oldest (1 the oldest).
    const std::int64_t index = *offset <= 0 ? count - 1 + *offset : *offset - 1;
    if (index >= 0 && index < count) return boots[static_cast<std::size_t>(index)];
    fail(error, "no boot " + std::string(choice) + ": the store holds " + std::to_string(count) +
                    (count == 1 ? " boot" : " boots"));
    return std::nullopt;
  }
  const std::string id = bootIdOf(choice);
  if (id.empty()) {
    fail(error, "a boot is 0, -N, N or an ID of 32 hex digits");
    return std::nullopt;
  }
  for (const Boot& boot : boots) {
    if (boot.id == id) return boot;
  }
  fail(error, "no boot " + id + " in the store");
  return std::nullopt;
}

}  // namespace vek
