// Page files for the page-table tests: the header (magic, name, body length)
// and a body of zeros; lengthDelta makes the length word lie.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

inline void WritePageFile(const std::string& hostPath, const std::string& nameGbk, const char* magic = "vxpage13",
                          int body = 20, int lengthDelta = 0) {
  std::string bytes(76 + body, '\0');
  std::memcpy(&bytes[0], magic, 8);
  std::memcpy(&bytes[8], nameGbk.data(), std::min<std::size_t>(nameGbk.size(), 63));
  const std::uint32_t len = static_cast<std::uint32_t>(body + lengthDelta);
  std::memcpy(&bytes[72], &len, 4);
  std::ofstream(hostPath, std::ios::binary) << bytes;
}
