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

class Frame : public platform::Window {
 public:
  Frame() { CreateHandle(platform::WindowParams{}); }
  ~Frame() override { DestroyHandle(); }
};

class Views : public ReplyViews {
 public:
  void ShowNoteText(const char*) override {}
  HWND FindRankingView(std::uint32_t) override { return 0; }
  void RepaintQuickChange(std::uint32_t) override {}
};

struct Environment {
  platform::TestDriver driver;
  fixtures::TempInstallTree tree;
  Frame frame;
  Environment() {
    setenv("TMPDIR", tree.path("").c_str(), 1);
    fixtures::WriteText(tree.path("cfg/hldy.ini"), "");
  }
  void reset() {
    TDataIO::DeleteMarkets();
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    Settings().dataRoot = "..\\";
    std::filesystem::remove_all(tree.path("data"));
    std::filesystem::create_directories(tree.path("user"));
    fixtures::MarketDesc stocks;
    stocks.type = 1;
    stocks.folder = "sh";
    stocks.ext = "sh";
    stocks.classes = {fixtures::ClassDesc{"I", true}, fixtures::ClassDesc{"A"}};
    fixtures::MarketDesc futures;
    futures.number = 2;
    futures.folder = "fu";
    futures.ext = "fu";
    fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {stocks, futures});
    fixtures::WriteNameTable(tree.path("data/sh/nametbl.sh"),
                             {{0, 0, "000001", "IDX", 100, 1, 2, 0}, {0, 1, "600000", "PF", 100, 1, 2, 1}});
    fixtures::WriteNameTable(tree.path("data/fu/nametbl.fu"),
                             {{1, 0, "IF2603", "IF", 10, 1, 1, 0}, {1, 0, "ABCDEFG", "NAME", 1, 1, 0, 1}});
    LoadHolidays();
  }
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
