// The account verification reply the login server sends back for the broker
// account library ("x|result|message|..."): any bytes through the parser.
#include <cstdint>
#include <string>

#include "app/login/AccountVerifier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const app::VerifyReply reply = app::ParseVerifyReply(std::string(reinterpret_cast<const char*>(data), size));
  if (reply.valid && reply.message.size() > size) __builtin_trap();
  return 0;
}
