// The boots of a store and the one a user names: the newest ("0"), one before it ("-1"),
// one counted from the oldest ("1"), or one by its ID, as the journal's readers name them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/result.h"
#include "platform/vek/vek.h"

namespace vek {

struct Boot {
  std::string id;              // 32 lowercase hex digits
  std::int64_t firstTime = 0;  // seconds since 1970 of its oldest message
  std::int64_t lastTime = 0;   // and of its newest
};

// The boots of `store`, oldest first (vek_boots); the reason instead for a store that keeps
// no boots.
qz::Result<std::vector<Boot>> bootsOf(vek_object* store);

// The boot `choice` (in a form of base/options/boot_choice_form.h) names among `boots` (oldest
// first): 0 the newest, -N the N-th before it, N the N-th from the oldest, or the boot of an ID.
// The reason instead for a choice that names none of them.
qz::Result<Boot> chooseBoot(const std::vector<Boot>& boots, std::string_view choice);

}  // namespace vek
