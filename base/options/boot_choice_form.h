// The forms in which a user names a boot (`--boot`): the newest "0", one before it "-1", one
// counted from the oldest "1", or an ID of 32 hex digits (dashes between them allowed, any
// case), as the journal's readers name them. Pure text: which boot a form names is the
// store's to say.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::cli {

// The boot ID in `choice` in the journal's form (lowercase, no dashes); empty when `choice`
// is no ID.
std::string bootIdOf(std::string_view choice);

// The whole number in `choice` (0, -N or N, at most nine digits); nothing when it is none.
std::optional<std::int64_t> bootOffsetOf(std::string_view choice);

// Whether `choice` has one of the forms above.
bool isBootChoice(std::string_view choice);

// The arguments with a boot option's value joined to it: the shared syntax gives an optional
// value only attached (--boot=-1, -b-1), where the journal's readers take it from the next
// argument too (--boot -1, -b -1). An argument that is a boot choice and follows --boot (or
// a prefix of it of at least "--bo") or `shortName` ('\0': none) is joined to it; nothing
// after "--" is.
std::vector<std::string> withBootValuesJoined(const std::vector<std::string>& arguments,
                                              char shortName);

}  // namespace qz::cli
