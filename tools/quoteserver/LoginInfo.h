// The 528-byte login information of an accepted address-server login.
#pragma once

#include <cstdint>
#include <vector>

#include "quoteserver/AccountBook.h"

namespace quoteserver {

struct LoginInfo {
  static constexpr std::size_t kSize = 528;
  // `ipv4` in network order, as the four bytes of the dotted address.
  static std::vector<std::uint8_t> build(const Account& account, const std::uint8_t ipv4[4], std::uint32_t session,
                                         std::uint16_t opaque16, std::uint32_t opaque32);
};

}  // namespace quoteserver
