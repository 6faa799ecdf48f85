// Replies of the information connection: the input is a run of packets, each
// [type u8][packet count u8][packet index u8][body length u16][body], handed to
// the reply handlers with the cache on disk, a stock and a futures market (one
// code fills its whole field) and a news text, a notice text and a ranking
// outstanding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzMarkets.h"
#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "core/MemAlloc.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "net/InfoReplies.h"
#include "net/InfoRequestService.h"
#include "net/RequestQueue.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"

namespace {

class Views : public ReplyViews {
 public:
  void ShowNoteText(const char*) override {}
  HWND FindRankingView(std::uint32_t) override { return 0; }
  void RepaintQuickChange(std::uint32_t) override {}
};

struct Environment {
  platform::TestDriver driver;
  fixtures::TempInstallTree tree;
  fuzzing::Frame frame;
  Environment() { setenv("TMPDIR", tree.path("").c_str(), 1); }
  void reset() { fuzzing::ResetMarkets(tree); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  env.reset();
  if (TDataIO::InitMarkets(true, 0) != 1) return 0;
  RequestQueue queue;
  InfoRequestService service(queue);
  Views views;
  InfoReplies replies(env.frame.Handle(), queue, &service, &views);
  service.RequestNewsText(3 << 1, 100);
  char note[16] = "n1.txt";
  service.RequestNoteText(0, note, 1);
  auto* keys = static_cast<STKMS*>(MemAlloc(sizeof(STKMS)));
  keys[0] = STKMS{0, 1};
  service.RequestRanking(7, 3, 1, keys, 5, size % 2);
  queue.SendQueuedRequests();

  std::size_t at = 0;
  while (at + 5 <= size) {
    PKTHEAD head{};
    head.magic = '@';
    head.type = data[at];
    // As the packet codec delivers them: at least one packet, the index below the count.
    head.count = data[at + 1] == 0 ? 1 : data[at + 1];
    head.index = data[at + 2] % head.count;
    std::size_t length = data[at + 3] | static_cast<std::size_t>(data[at + 4]) << 8;
    at += 5;
    if (length > size - at) length = size - at;
    head.length = static_cast<WORD>(length);
    replies.Dispatch(nullptr, head, data + at, static_cast<int>(length));
    at += length;
    env.driver.ProcessPending();
  }
  return 0;
}
