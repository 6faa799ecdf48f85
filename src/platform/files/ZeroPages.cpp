/*
 * Takes private anonymous pages from mmap, which the kernel supplies zeroed; zero bytes gives null
 * just as a failed mapping does, and releasing null does nothing.
 */
#include "platform/files/ZeroPages.h"

#include <sys/mman.h>

namespace platform {

void* AllocateZeroPages(std::size_t bytes, bool populate) {
  if (bytes == 0) return nullptr;
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void ReleaseZeroPages(void* pages, std::size_t bytes) {
  if (pages) ::munmap(pages, bytes);
}

}  // namespace platform
