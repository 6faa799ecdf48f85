// Overwriting secrets (passwords, keys) before their memory is let go, with
// a wipe the optimiser cannot drop. Any thread.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

void WipeSecret(void* data, std::size_t size);
// Overwrites the characters and empties the string.
void WipeSecret(std::string& text);

}  // namespace platform
