// Records of the push connection: the input is [packet type u8] then the plain
// packet body, handed to the real-time client's dispatcher with a stock and a
// futures market loaded, every news right held and pushed advice merged into
// the cache on disk.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzInstall.h"
#include "MarketFixtures.h"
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

class Links : public IRealDataLinks {
 public:
  void RequestInstantMessages(std::uint32_t) override {}
  void MergeAdvice(TMarketData& market, const char* code, const BYTE* record) override {
    MergeInstrumentAdvice(market, code, record, 1);
  }
  bool ModalOpen() const override { return false; }
};

struct Environment : fuzzing::InstallEnvironment {
  Links links;
  Environment() {
    fixtures::WriteText(tree.path("cfg/NEWSTYPE.INI"), "[OEMNEWS]\r\nOemOnly=0\r\nPopOem=1\r\nID3=x\r\n");
  }
  void reset() {
    fuzzing::ResetMarkets(tree);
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
    env.Settle();
  }
  SetRealDataLinks(nullptr);
  return 0;
}
