// Advice to the kernel about how to back a large block of fresh memory: for a block that is
// about to be written from end to end, huge pages, which fault in 512 small pages at a time.
#pragma once

#include <cstddef>

namespace platform {

// Asks for huge pages for the whole pages within [data, data + bytes) when the block is
// large (8 MiB or more); only a hint, the contents stay as they are.
void adviseHugePages(void* data, std::size_t bytes);

}  // namespace platform
