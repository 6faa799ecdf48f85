/*
 * Overwrites memory through sodium_memzero; the string form wipes size() characters before clear()
 * resets the length.
 */
#include "platform/security/SecretWipe.h"

#include <sodium.h>

namespace platform {

void WipeSecret(void* data, std::size_t size) {
  if (data != nullptr && size > 0) sodium_memzero(data, size);
}

void WipeSecret(std::string& text) {
  WipeSecret(text.data(), text.size());
  text.clear();
}

}  // namespace platform
