// The trading options of the three Consign.ini files: the install's
// (..\cfg\Consign.ini), the user's ("<data>Consign.ini", login-page memory)
// and the account's ("<data><investor>\Consign.ini", everything else). A
// missing file or key reads as its default; nothing is written by loading.
#pragma once

#include <array>
#include <string>

#include "trade/TradeContracts.h"

namespace tradeui {

// UI modes of the trading panel.
inline constexpr int kUiStandard = 0;
inline constexpr int kUiKeyboard = 1;
inline constexpr int kUiFast = 2;
inline constexpr int kUiArbitrage = 3;

// [Script] SimpleUI <-> UI mode ("1" standard, "0" keyboard, "2", "3").
int DecodeSimpleUI(const std::string& stored);
const char* EncodeSimpleUI(int mode);

// The proportions' clamps (millionths).
inline constexpr int kPPercentMin = 293023;
inline constexpr int kPPercentMax = 706977;
inline constexpr int kPPercentWidthMax = 465000;
// The docked panel's minimum height (the splitter's minimum size).
inline constexpr int kMinDockedHeight = 218;

// `..\cfg\Consign.ini` [UI] `QueryInterval` (seconds, default 10) in
// milliseconds. The seconds are held to 0 .. 2147483 so the milliseconds fit
// every signed and unsigned 32-bit use: a negative value sets no minimum.
int QueryIntervalMs(const std::string& installIni);

// Install-wide and user-level values read by the login page.
struct LoginPageSettings {
  int queryIntervalMs = 10000;
  int noSK = 0;
  int uiMode = kUiStandard;
  int server = 0;  // already range-checked against the server count
  bool saveAccount = true;
  std::string account;  // GBK
  int secType = 0;
};
// serverCount: entries of the server list; securityTypes: items of the chooser.
LoginPageSettings LoadLoginPageSettings(const std::string& installIni, const std::string& userIni,
                                        const std::string& tradeSystem, int serverCount);

struct TradeOptions {
  // [UI]
  bool hideTradePanel = false;
  int pPercent = 500000;
  int pPercentWidth = 500000;
  bool left = false;
  int layOut1 = 0;
  int layOut2 = 1;
  int orderTag = 10;
  // [Script]
  bool floatUI = false;
  bool floatUIAutoHide = true;
  bool quickDeal = true;
  int alpha = 0;
  bool directCancelOrder = true;
  bool clickOrderToClose = true;
  bool fastClosePosition = false;
  bool resetUI = true;
  bool resetToNow = false;
  bool resetToOpen = true;
  bool useLastClose = false;
  int stopLPrice = 0;
  int stopPPrice = 0;
  int stopExpiredDefault = 1;
  int stopTriggerMethodL = 0;
  int stopTriggerMethodP = 1;
  int stopTrigger = 2;
  int stopTriggerP = 1;
  bool reInputOrder = true;
  bool reInputOrderS = true;
  bool actionOnLimit = false;
  bool actionOnLimitS = false;
  int timeOut = 5;
  int timeOutS = 5;
  int priceOffset = 0;
  int priceOffsetS = 0;
  int priceOffsetSSell = 0;
  bool syncContract = true;
  bool playDealSound = false;
  std::string dealSound = ".\\\xB3\xC9\xBD\xBB.wav";  // GBK ".\成交.wav"
  int autopending1 = 0;
  int manualOffset = 0;
  int focusInputOrder = 3;
  int defaultPrice = 0;
  bool refreshPrice = false;
  int autoLockSystem = 0;
  int autoAdjustPrice = 0;
  bool autoCancleOrder = false;
  int orderColor = 0;
  int coExpiredDefault = 0;
  // [Config]
  bool expressOrder = false;
  int hedgeFlagStored = 0;  // read and superseded: the current hedge flag is speculation
  char hedgeFlag = '1';
};

// The account's options in the load order of the logged-in set-up. uiMode:
// the session's mode (OrderTag is not read in the fast-order mode, which
// always uses 10); backendKind: GetShortNameOfTradeSystem with no buffer
// (above 1 forces Autopending1 to 2).
TradeOptions LoadTradeOptions(const std::string& accountIni, const std::string& installIni, int uiMode,
                              int backendKind);

// The automatic stop distances of a product: the engine's one reading.
using ::AutoStopTicks;
using ::ParseAutoStop;

// [UI] FloatPos "%i,%i,%i,%i"; missing parts read as 0.
std::array<int, 4> ParseFloatPos(const std::string& text);

}  // namespace tradeui
