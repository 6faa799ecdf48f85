#include "trade/TraderDll.h"

#include <cstddef>
#include <cstring>

#include "platform/files/Library.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"

const char* const kTraderInitFailedText = "交易初始化失败，请重新安装本软件。  ";
const char* const kTraderMismatchText = "文件 tradebridge.dll 不匹配，交易初始化失败。  ";

namespace {

struct EntryName {
  const char* name;
  const char* oldName;
};

// Table order is the binding's order.
constexpr EntryName kEntryNames[kTraderEntryCount] = {
    {"GetTraderDllVersion", nullptr},
    {"GetNameOfTradeSystem", nullptr},
    {"GetShortNameOfTradeSystem", nullptr},
    {"GetServerCount", nullptr},
    {"GetServerName", "GetTradeServerName"},
    {"TradeInitialize", "Initialize"},
    {"TradeFinalize", "Finalize"},
    {"TraderDllFree", nullptr},
    {"GetTradeDate", nullptr},
    {"GetInvestor", nullptr},
    {"QueryMoneyHistory", nullptr},
    {"QuerySettlementInfo", nullptr},
    {"SettlementInfoConfirm", nullptr},
    {"QueryContract", nullptr},
    {"QueryMaxOrderVolume", nullptr},
    {"OrderInsert", nullptr},
    {"OrderAction", nullptr},
    {"QueryTradeStatistics", nullptr},
    {"QueryTradingAccount", nullptr},
    {"QueryInvestorPosition", nullptr},
    {"QuerySinglePosition", nullptr},
    {"QueryTrade", nullptr},
    {"QueryOrder", nullptr},
    {"QuerySingleOrder", nullptr},
    {"ChangePassword", nullptr},
    {"ProcessCloseToday", nullptr},
    {"QueryInvestorPositionDetail", nullptr},
    {"QueryBrokerNotice", nullptr},
    {"GetExchangeID", nullptr},
    {"QueryBank", nullptr},
    {"QueryBankAccount", nullptr},
    {"QueryBankBalance", nullptr},
    {"QueryBankTransferDetail", nullptr},
    {"QueryFutureToBankLimit", nullptr},
    {"TransferBankToFuture", nullptr},
    {"TransferFutureToBank", nullptr},
    {"QueryCFMMC", nullptr},
};

TraderDllTable gTable{};
HMODULE gCompanion = nullptr;
HMODULE gBridge = nullptr;
std::string gBridgeName;
HWND gOwner = 0;
// An event code beyond the library's: the fence behind an ended session's events.
constexpr WPARAM kSessionFence = 0xFFFF;
int gFences = 0;  // fences posted and not yet come back

void setEntry(int index, void* entry) {
  std::memcpy(reinterpret_cast<char*>(&gTable) + index * sizeof(void*), &entry, sizeof(void*));
}

bool entrySet(int index) {
  void* entry = nullptr;
  std::memcpy(&entry, reinterpret_cast<const char*>(&gTable) + index * sizeof(void*), sizeof(void*));
  return entry != nullptr;
}

void clearTable() { std::memset(&gTable, 0, sizeof gTable); }

void showBindingError(const char* text) { MessageBox(gOwner, text, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST); }

// The module already in the process, else a fresh load. A module we hold is
// the one found in the process: loading it again would only add a reference.
// Nothing else loads these two libraries, so what we hold is all there is.
HMODULE findOrLoad(HMODULE& held, const std::string& name) {
  if (held == nullptr) held = LoadLibraryA(name.c_str());
  return held;
}

}  // namespace

TraderDllTable& TraderDll() { return gTable; }

const char* TraderEntryName(int index) {
  return index >= 0 && index < kTraderEntryCount ? kEntryNames[index].name : nullptr;
}

const char* TraderEntryOldName(int index) {
  return index >= 0 && index < kTraderEntryCount ? kEntryNames[index].oldName : nullptr;
}

bool TraderDllBound() { return gTable.GetTraderDllVersion != nullptr; }

void SetTradeMessageOwner(HWND owner) { gOwner = owner; }
HWND TradeMessageOwner() { return gOwner; }

int LoadTraderDll() { return LoadTraderDllFrom("WzKernel.dll", "TradeBridge.dll"); }

int LoadTraderDllFrom(const std::string& companion, const std::string& bridge) {
  if (findOrLoad(gCompanion, companion) == nullptr) return 0;
  if (gBridge == nullptr || gBridgeName != bridge) {
    // Another library file: the one bound so far stays until this one is in.
    HMODULE module = LoadLibraryA(bridge.c_str());
    if (module == nullptr) return 0;
    FinalizeTrader(0);
    gFences = 0;
    clearTable();
    if (gBridge != nullptr) FreeLibrary(gBridge);
    gBridge = module;
    gBridgeName = bridge;
  }
  for (int i = 0; i < kTraderEntryCount; ++i) {
    void* entry = GetProcAddress(gBridge, kEntryNames[i].name);
    if (entry == nullptr && kEntryNames[i].oldName != nullptr) entry = GetProcAddress(gBridge, kEntryNames[i].oldName);
    setEntry(i, entry);
  }
  for (int i = 0; i < kRequiredTraderEntries; ++i) {
    if (!entrySet(i)) {
      clearTable();
      showBindingError(kTraderInitFailedText);
      return 0;
    }
  }
  if (gTable.GetTraderDllVersion() != kTraderDllVersion) {
    clearTable();
    showBindingError(kTraderMismatchText);
    return 0;
  }
  return 1;
}

void FinalizeTrader(HWND eventWindow) {
  if (gTable.TradeFinalize == nullptr) return;
  gTable.TradeFinalize();
  // The events still queued went back to the library with the session; the
  // queue keeps its order, so everything before the fence is of that session.
  if (eventWindow != 0 && PostMessage(eventWindow, kUmTradeEvent, kSessionFence, 0)) ++gFences;
}

bool TradeEventIsStale(WPARAM wParam) {
  if ((wParam & 0xFFFF) == kSessionFence) {
    if (gFences > 0) --gFences;
    return true;
  }
  return gFences > 0;
}

void UnloadTraderDll() {
  // Nothing reads trade events once the library is gone (the handler checks
  // the binding first): no fence.
  FinalizeTrader(0);
  gFences = 0;
  clearTable();
  if (gBridge != nullptr) FreeLibrary(gBridge);
  if (gCompanion != nullptr) FreeLibrary(gCompanion);
  gBridge = nullptr;
  gCompanion = nullptr;
  gBridgeName.clear();
}
