// The trade link's datagram handling: any sequence of datagrams from two
// senders, then every copy the GUI thread makes of what they left.
// Input: repeated [sender byte][length u16 little-endian][datagram].
#include <cstdint>
#include <string>
#include <vector>

#include "trade/TradeLink.h"

namespace {

class NoCodes final : public LinkCodeSource {
 public:
  std::string ShortCodeOf(std::uint32_t) override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NoCodes codes;
  TradeLink link(0, codes);
  std::size_t at = 0;
  while (at + 3 <= size) {
    const int fromPort = 40000 + (data[at] & 1);
    std::size_t length = data[at + 1] | (data[at + 2] << 8);
    at += 3;
    if (length > size - at) length = size - at;
    // Exactly the datagram's bytes, so a read past them is a sanitizer report.
    const std::vector<char> datagram(data + at, data + at + length);
    link.FeedDatagram(datagram.data(), static_cast<int>(datagram.size()), fromPort);
    at += length;
  }
  std::vector<LinkSubscription> subscriptions(tradelink::kMaxSubscriptions);
  int count = -1;
  link.CopySubscriptions(subscriptions.data(), &count);
  if (count < 0 || count > tradelink::kMaxSubscriptions) __builtin_trap();
  std::vector<PositionMark> positions(8);
  std::vector<OrderMark> orders(8);
  int positionCount = -1, orderCount = -1;
  for (const char* code : {"IF2501", "", "AAAAAAA"}) {
    link.CopyPositionsAndOrders(code, "rb2505", positions.data(), 8, &positionCount, orders.data(), 8, &orderCount);
    if (positionCount < 0 || positionCount > 8 || orderCount < 0 || orderCount > 8) __builtin_trap();
  }
  LinkContractPick pick;
  while (link.TakeContractPick(&pick)) {
    if (pick.Code[sizeof pick.Code - 1] != '\0') __builtin_trap();
  }
  return 0;
}
