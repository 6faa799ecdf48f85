// Stop files: any bytes as a ".sto" file. What is read must be active nodes of
// the day or permanent ones with a cleared link, and writing them back and
// reading again must give the same nodes.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/SaveFile.h"
#include "trade/StopOrder.h"

namespace {

std::string folder() {
  static const std::string path = [] {
    char pattern[] = "/tmp/kalo-fuzz-stop-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = folder() + "/fuzz.sto";
  if (!platform::SaveFileContents(file, std::string(reinterpret_cast<const char*>(data), size))) return 0;
  constexpr std::int32_t kDay = 20230901;
  const std::vector<StopOrder> nodes = ReadStopFile(file, kDay);
  StopOrderPointer list;
  for (const StopOrder& s : nodes) {
    if (!IsActiveStop(s) || s.next != 0 || (s.validDay != 0 && s.validDay < kDay)) __builtin_trap();
    list.Append(s);
  }
  if (!WriteStopFile(file, &list)) return 0;
  const std::vector<StopOrder> again = ReadStopFile(file, kDay);
  if (again.size() != nodes.size()) __builtin_trap();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (std::memcmp(&again[i], &nodes[i], sizeof(StopOrder)) != 0) __builtin_trap();
  }
  return 0;
}
