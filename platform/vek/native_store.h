// Opening a native store by its directory, with the reason when it cannot be opened; the
// tools use it to say what is wrong, vek_open_path to open any store by path.
#pragma once

#include <string>

#include "platform/vek/vek.h"

namespace vek {

// The store in `directory`. An existing directory without a data file is an empty store
// (a writer may create the file later). NULL, with the reason in `error` when given, when the
// directory does not exist or cannot be read, or its data file is unreadable, not a store
// data file, or of a newer format.
vek_object* openNativeStore(const std::string& directory, std::string* error = nullptr);

}  // namespace vek
