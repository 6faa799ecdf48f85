/*
 * Lays out an account's expiry, rights and session values as one fixed-size block.
 */
#include "quoteserver/LoginInfo.h"

#include "quoteserver/ByteWriter.h"

namespace quoteserver {

std::vector<std::uint8_t> LoginInfo::build(const Account& account, const std::uint8_t ipv4[4], std::uint32_t session,
                                           std::uint16_t opaque16, std::uint32_t opaque32) {
  const std::uint32_t y = account.expiry / 10000;
  const std::uint32_t m = account.expiry / 100 % 100;
  const std::uint32_t d = account.expiry % 100;
  // Bits 9-15 hold the year since 2000, 5-8 the month and 0-4 the day: 20251231 gives 25, 12 and
  // 31, or 13215; expiry 0 gives 0.
  const std::uint32_t date = (y >= 2000 ? (y - 2000) & 0x7F : 0) << 9 | (m & 0xF) << 5 | (d & 0x1F);
  ByteWriter w;
  // The widths from here to take() must add up to kSize.
  w.u16(date).bytes(account.marketRights.data(), 96).bytes(account.newsRights.data(), 16);
  w.zeros(200).zeros(100).bytes(account.rightsArea.data(), 100);
  w.bytes(ipv4, 4).u32(session).u16(opaque16).u32(opaque32);
  return w.take();
}

}  // namespace quoteserver
