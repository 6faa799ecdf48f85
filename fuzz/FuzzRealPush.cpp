// Records of the push connection: the input is [packet type u8] then the plain
// packet body, handed to the real-time client's dispatcher with a stock and a
// futures market loaded, every news right held and pushed advice merged into
// the cache on disk.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "market/CacheMerge.h"
#include "market/LiveQuotes.h"
#include "market/TDataIO.h"
#include "market/TNewsIndex.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "net/LoginState.h"
#include "net/TRealDataClnt.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"

namespace {

class Frame : public platform::Window {
 public:
  Frame() { CreateHandle(platform::WindowParams{}); }
  ~Frame() override { DestroyHandle(); }
};

class Links : public IRealDataLinks {
 public:
  void RequestInstantMessages(std::uint32_t) override {}
  void MergeAdvice(TMarketData& market, const char* code, const BYTE* record) override {
    MergeInstrumentAdvice(market, code, record, 1);
  }
  bool ModalOpen() const override { return false; }
};

struct Environment {
  platform::TestDriver driver;
  fixtures::TempInstallTree tree;
  Frame frame;
  Links links;
  Environment() {
    fixtures::WriteText(tree.path("cfg/hldy.ini"), "");
    fixtures::WriteText(tree.path("cfg/NEWSTYPE.INI"), "[OEMNEWS]\r\nOemOnly=0\r\nPopOem=1\r\nID3=x\r\n");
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
    futures.classes = {fixtures::ClassDesc{}, fixtures::ClassDesc{}};
    fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {stocks, futures});
    fixtures::WriteNameTable(tree.path("data/sh/nametbl.sh"),
                             {{0, 0, "000001", "IDX", 100, 1, 2, 0}, {0, 1, "600000", "PF", 100, 1, 2, 1}});
    fixtures::WriteNameTable(tree.path("data/fu/nametbl.fu"),
                             {{1, 0, "IF2603", "IF", 10, 1, 1, 0}, {1, 1, "ABCDEFG", "NAME", 1, 1, 0, 1}});
    LoadHolidays();
    CurrentLogin() = LoginState{};
    std::memset(CurrentLogin().newsRights, 0xFF, sizeof CurrentLogin().newsRights);
    std::memset(CurrentLogin().rightsArea, 0xFF, sizeof CurrentLogin().rightsArea);
    ServerClock() = ServerClockState{};
    RealEvents().Reset();
    ForgetOemNewsSettings();
    SetRealDataLinks(&links);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  if (size < 1) return 0;
  env.reset();
  if (TDataIO::InitMarkets(true, 0) != 1) return 0;
  {
    TRealDataClnt client(env.frame.Handle());
    client.DispatchRealData(data[0], data + 1, static_cast<int>(size - 1));
    env.driver.ProcessPending();
  }
  SetRealDataLinks(nullptr);
  return 0;
}
