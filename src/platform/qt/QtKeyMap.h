// Qt keys to Windows virtual-key codes, as one table. Letters and digits map
// to their upper-case ASCII codes, symbol keys to the OEM codes of the US
// layout (shifted symbols to their key: '!' is '1', '?' is VK_OEM_2), and keys
// of the keypad to the keypad codes.
#pragma once

#include <optional>

namespace platform {

// 0 when the key has no virtual-key code.
int VirtualKeyFromQt(int qtKey, bool keypad);
// A keypad key tells NumLock's state: digits come with it on, navigation keys with it off.
std::optional<bool> NumLockFromKeypadKey(int qtKey);

}  // namespace platform
