// The LZW decoder of packet bodies: any byte string, any output room.
#include <cstdint>
#include <vector>

#include "net/LCompressLite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the output room, up to twice the largest plain body.
  const int capacity = ((data[0] << 8) | data[1]) % 32769;
  // Exactly the room given, so a write past it is a sanitizer report.
  std::vector<BYTE> out(static_cast<std::size_t>(capacity > 0 ? capacity : 1));
  LCompressLite decoder;
  int plain = -1;
  const int result = decoder.Decode(data + 2, static_cast<int>(size - 2), out.data(), capacity, &plain);
  if (result == LCompressLite::kOk && (plain < 0 || plain > capacity)) __builtin_trap();
  return 0;
}
