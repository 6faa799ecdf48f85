// Zero-filled memory straight from the kernel, page by page: no clearing
// pass, and pages that are never written cost nothing. The market tables keep
// their large record arrays in it.
#pragma once

#include <cstddef>

namespace platform {

// populate asks for every page at once (one call instead of a fault per
// page). Null on failure. Released with ReleaseZeroPages and the same byte
// count.
void* AllocateZeroPages(std::size_t bytes, bool populate);
void ReleaseZeroPages(void* pages, std::size_t bytes);

}  // namespace platform
