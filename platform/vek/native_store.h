// Opening a native store by its directory, with the reason when it cannot be opened; the
// tools use it to say what is wrong, vek_open_path to open any store by path.
#pragma once

#include <string>

#include "base/errors/result.h"
#include "platform/vek/vek_handle.h"

namespace vek {

// The store in `directory`. An existing directory without a data file is an empty store
// (a writer may create the file later). The reason instead when the directory does not
// exist or cannot be read, or its data file is unreadable, not a store data file, or of a
// newer format.
qz::Result<Handle> openNativeStore(const std::string& directory);

}  // namespace vek
