// Hot-key texts from HotKey.ini: any bytes are parsed, the entry must have
// one of its three shapes, and what is formatted must parse back the same.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/keys/HotKeyEntry.h"

namespace {

bool Shaped(const HotKeyEntry& e) {
  const std::size_t len = strnlen(e.keyText, sizeof e.keyText);
  if (len >= sizeof e.keyText) return false;  // the key text always ends in a NUL
  const std::uint32_t named = e.flags & kHkNamedKeys;
  if (named) return len == 0 && !(e.flags & kHkEnter);
  if (len == 0) return e.flags == 0;
  if (e.flags & kHkEnter) return (e.flags & kHkModifiers) == 0;
  return len == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  HotKeyEntry e{};
  ParseHotkey(&e, text);
  if (!Shaped(e)) __builtin_trap();
  std::string stored = FormatHotkey(e);
  HotKeyEntry again{};
  ParseHotkey(&again, stored);
  if (again.flags != e.flags || std::strcmp(again.keyText, e.keyText) != 0) __builtin_trap();
  return 0;
}
