// Boots read from vek_boots' response, and the rules of naming one.
#include "platform/vek/boot_choice.h"

#include <charconv>

#include "base/options/boot_choice_form.h"
#include "platform/vek/vek_handle.h"

namespace vek {
namespace {

// Turns a store's boot messages into a list and picks one entry from it. bootsOf drains the
// response, with numberOf reading the two times, where missing text or text without a leading
// number counts as 0. chooseBoot then works on that list alone and tries the choice as an ID only
// when it is no offset.
std::int64_t numberOf(const char* text) {
  std::int64_t number = 0;
  if (text != nullptr) std::from_chars(text, text + std::char_traits<char>::length(text), number);
  return number;
}

}  // namespace

qz::Result<std::vector<Boot>> bootsOf(vek_object* store) {
  Handle response(vek_boots(store));
  if (!response) return qz::Error{"this store keeps no boots (only the journal does)"};
  std::vector<Boot> boots;
  while (vek_object* message = vek_next(response.get())) {
    const char* id = vek_get(message, "Boot");
    // A message without an ID is left out, so it does not count towards the offsets either.
    if (id == nullptr) continue;
    boots.push_back(
        {id, numberOf(vek_get(message, "FirstTime")), numberOf(vek_get(message, "LastTime"))});
  }
  return boots;
}

qz::Result<Boot> chooseBoot(const std::vector<Boot>& boots, std::string_view choice) {
  const auto count = static_cast<std::int64_t>(boots.size());
  if (const std::optional<std::int64_t> offset = qz::cli::bootOffsetOf(choice)) {
    // 0 and -N count back from the newest, N forward from the oldest (1 the oldest).
    const std::int64_t index = *offset <= 0 ? count - 1 + *offset : *offset - 1;
    // With three boots, 0 gives index 2, -2 gives 0 and 1 gives 0; -3 gives -1 and 4 gives 3, both
    // refused here, as is every offset into an empty list.
    if (index >= 0 && index < count) return boots[static_cast<std::size_t>(index)];
    return qz::Error{"no boot " + std::string(choice) + ": the store holds " +
                     std::to_string(count) + (count == 1 ? " boot" : " boots")};
  }
  const std::string id = qz::cli::bootIdOf(choice);
  if (id.empty()) return qz::Error{"a boot is 0, -N, N or an ID of 32 hex digits"};
  for (const Boot& boot : boots) {
    if (boot.id == id) return boot;
  }
  return qz::Error{"no boot " + id + " in the store"};
}

}  // namespace vek
