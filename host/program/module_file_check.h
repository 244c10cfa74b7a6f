// What the dynamic loader must not be handed: a path that is no regular file (opening a FIFO
// would wait for a writer for ever) or an ELF file cut short (the loader maps segments that
// reach past the file's end and the first touch of them kills the process).
#pragma once

#include <optional>
#include <string>

namespace qz {

// Why the file cannot be loaded as a module, or nothing when the loader may try it. Files
// that are not native ELF files, or that cannot be opened, are left to the loader, whose own
// message says what is wrong.
std::optional<std::string> moduleFileProblem(const std::string& file);

}  // namespace qz
