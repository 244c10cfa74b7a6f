// The forms of a boot choice, read without any store.
#include "base/options/boot_choice_form.h"

#include <cctype>
#include <charconv>

namespace qz::cli {

std::string bootIdOf(std::string_view choice) {
  std::string id;
  for (char c : choice) {
    if (c == '-') continue;
    // The cast is needed because the character functions are undefined for negative values, which
    // a plain char may hold for bytes above 127.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
    id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The length is counted without the dashes, whose places are not checked.
  return id.size() == 32 ? id : "";
}

std::optional<std::int64_t> bootOffsetOf(std::string_view choice) {
  // The sign is not counted as a digit, so "-" alone has none and is refused. Nine digits always
  // fit the result.
  const std::size_t digits = choice.size() - (choice.starts_with('-') ? 1 : 0);
  if (digits == 0 || digits > 9) return std::nullopt;
  std::int64_t number = 0;
  // from_chars takes a leading minus but no plus, and stops at the first other character, so the
  // test of `end` is what refuses "12a".
  const auto [end, problem] = std::from_chars(choice.data(), choice.data() + choice.size(), number);
  if (problem != std::errc() || end != choice.data() + choice.size()) return std::nullopt;
  return number;
}

bool isBootChoice(std::string_view choice) {
  return bootOffsetOf(choice).has_value() || !bootIdOf(choice).empty();
}

std::vector<std::string> withBootValuesJoined(const std::vector<std::string>& arguments,
                                              char shortName) {
  const std::string shortForm = shortName == '\0' ? "" : std::string{'-', shortName};
  std::vector<std::string> joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      joined.insert(joined.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                    arguments.end());
      break;
    }
    // The test runs backwards, asking whether "--boot" starts with the argument: "--bo" and
    // "--boo" pass, while "--boot=-1" is too long to match and is left as it is.
    const bool isLong = argument.size() >= 4 && std::string_view("--boot").starts_with(argument);
    const bool isShort = !shortForm.empty() && argument == shortForm;
    if ((isLong || isShort) && i + 1 < arguments.size() && isBootChoice(arguments[i + 1])) {
      // The increment consumes the value so that the loop does not see it again. A shortened name
      // is written out in full: "--bo", "-1" becomes "--boot=-1".
      joined.push_back((isLong ? "--boot=" : shortForm) + arguments[++i]);
    } else {
      joined.push_back(argument);
    }
  }
  return joined;
}

}  // namespace qz::cli
