// How the host shows an item's values in every format meant for people (text and HTML):
// its title, the label of each key, which keys are shown elsewhere, and each value as text.
#pragma once

#include <string>

#include "platform/qzsupport/property_value.h"

namespace qz {

// The title of the item's name key ("_name", else "description"), or "Untitled item".
Text itemTitleOf(const Dictionary& item);

// The text at `key`, or nothing when the key is missing or holds no text.
const Text* itemTextAt(const Dictionary& item, std::u16string_view key);

// "Source" for "source", "Last modified" for "lastModified"; an unknown key as it stands.
Text itemKeyLabel(const Text& key);

// True for values shown apart from the list of values (the name and the contents) and for
// those that only repeat another ("description" equal to "_name", "path" equal to "source").
bool isShownElsewhere(const Dictionary& item, const Text& key, const PropertyValue& value);

// A value as people read it: a text as it stands, a number in decimal, a date in UTC
// ("2026-12-22 15:46:37 UTC"), anything else as compact JSON.
Text itemValueText(const PropertyValue& value);

}  // namespace qz
