// Test support: a window that receives trade events as the main window does,
// keeps a copy of each payload and gives every buffer back to the library
// exactly as the event handler does (numbers and flags are never given back).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TradeBridgeTesting.h"
#include "platform/files/Library.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/Window.h"
#include "trade/CleanStandInBroker.h"
#include "trade/TraderDll.h"

struct TradeEvent {
  int code = 0;
  int high = 0;  // error flag, or the server index of event 3
  LPARAM number = 0;
  bool hasBuffer = false;
  std::string bytes;
  std::string file;  // content of the temporary file the event named (deleted, as the handler does)

  template <class T>
  T as() const {
    T value{};
    std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
    return value;
  }
  std::string text() const { return std::string(bytes.c_str()); }
};

inline std::size_t PayloadSize(int code, bool error, const char* p) {
  if (error)
    // Refusals of orders and cancels: the order's reference, then the text.
    return code == teOrderActionError || code == teOrderInsertError
               ? kCancelErrorTextOffset + std::strlen(p + kCancelErrorTextOffset) + 1
               : std::strlen(p) + 1;
  switch (code) {
    case teOrder:
    case teOrderReturn:
      return sizeof(CKaloOrderField);
    case teTrade:
    case teTradeReturn:
      return sizeof(TradeReplyRecord);
    case teInvestorPosition:
    case teSinglePosition:
      return sizeof(PositionReplyRecord);
    case teContract:
      return sizeof(ContractReplyRecord);
    case teBank:
    case teBankAccount:
    case teBankAccountUpdate:
      return sizeof(CKaloTransferBankField);
    case teBankBalance:
      return sizeof(BankBalanceRecord);
    case teMaxOrderVolume:
      return sizeof(MaxOrderVolumeRecord);
    case teCfmmc:
      return sizeof(CfmmcLoginInfo);
    case teFutureToBankLimit:
      return 4;
    case teLoginInfo:
      return sizeof(TradeLoginRecord);
    case teTradingAccount:
      return std::strlen(p) + 1 + 2 * sizeof(double);
    default:
      return std::strlen(p) + 1;
  }
}

class TradeEventSink : public platform::Window {
 public:
  TradeEventSink() { CreateHandle({}); }

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != kUmTradeEvent) return platform::Window::WndProc(msg, wParam, lParam);
    if (TradeEventIsStale(wParam)) return 0;  // of an ended session: its buffer went back with it
    TradeEvent e;
    e.code = LOWORD(wParam);
    e.high = HIWORD(wParam);
    e.number = lParam;
    const bool numberOnly = e.code == teConnectState || e.code == teServerIndex || e.code == teExchangeStatus ||
                            (e.code == teChangePassword && e.high == 0);
    if (!numberOnly && lParam != 0) {
      const char* p = reinterpret_cast<const char*>(lParam);
      e.hasBuffer = true;
      e.bytes.assign(p, PayloadSize(e.code, e.high != 0, p));
      takeFile(e);
      TraderDll().TraderDllFree(reinterpret_cast<void*>(lParam));
    }
    events.push_back(e);
    return 0;
  }

  // Waits for the library's thread to finish its queued requests, then
  // handles what it posted; returns the events that arrived.
  std::vector<TradeEvent> Settle() {
    waitIdle()();
    platform::ProcessPending();
    std::vector<TradeEvent> arrived(events.begin() + static_cast<long>(seen_), events.end());
    seen_ = events.size();
    return arrived;
  }

  static PFN_TradeBridgeWaitIdle waitIdle() {
    return reinterpret_cast<PFN_TradeBridgeWaitIdle>(libraryEntry("TradeBridgeWaitIdle"));
  }
  static TradeBridgeCounters Counters() {
    TradeBridgeCounters c{};
    reinterpret_cast<PFN_TradeBridgeGetCounters>(libraryEntry("TradeBridgeGetCounters"))(&c);
    return c;
  }
  static void Command(const char* line) {
    reinterpret_cast<PFN_TradeBridgeCommand>(libraryEntry("TradeBridgeCommand"))(line);
  }
  // The library's private folder of the files it names in events.
  static std::string TempFolder() {
    char folder[512] = {};
    reinterpret_cast<PFN_TradeBridgeTempFolder>(libraryEntry("TradeBridgeTempFolder"))(folder, sizeof folder);
    return folder;
  }

  std::vector<TradeEvent> events;

 private:
  static void takeFile(TradeEvent& e) {
    std::string name;
    if (e.code == teLoginInfo) name = e.as<TradeLoginRecord>().NoticeFile;
    if (e.high == 0 && (e.code == teSettlementInfo || e.code == teTradingAccount || e.code == teBankTransferDetail))
      name = e.text();
    if (name.empty()) return;
    std::ifstream in(name, std::ios::binary);
    e.file.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(name.c_str());
  }
  // The bound library's extra entries, found through its module.
  static void* libraryEntry(const char* name) {
    HMODULE module = LoadLibraryA("TradeBridge.dll");
    void* entry = GetProcAddress(module, name);
    FreeLibrary(module);
    return entry;
  }
  std::size_t seen_ = 0;
};

// The event codes of a run, for comparing sequences.
inline std::vector<int> Codes(const std::vector<TradeEvent>& events) {
  std::vector<int> codes;
  for (const auto& e : events) codes.push_back(e.code);
  return codes;
}

// Adds a line to the stand-in library's control file (read at each login)
// and names the file in the environment.
inline void AppendBridgeScript(const std::string& path, const std::string& line) {
  std::ofstream(path, std::ios::app) << line << "\n";
  setenv("KALO_TRADEBRIDGE_SCRIPT", path.c_str(), 1);
}

// Lets the library answer and the GUI thread react until both are quiet.
inline bool SettleTradeSession() {
  for (int i = 0; i < 1000; ++i) {
    TradeEventSink::waitIdle()();
    if (platform::ProcessPending() == 0) return true;
  }
  return false;
}
