/*
 * Reads the trading options from the profile files into plain structs and turns a few stored texts
 * into typed values. Small helpers wrap the profile calls, and both loaders build their result
 * from them, with a default for each key. Some defaults are themselves reads: an install-wide
 * value stands behind an account value, and one account key stands behind another, so the order of
 * those lines matters. Only some numbers are range-checked here; the rest are passed on as stored.
 */
#include "tradeui/TradeOptions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/profile/Profile.h"

namespace tradeui {
namespace {

// The profile call returns an unsigned number; the cast gives the signed value that the offsets
// and the range checks need.
int Int(const std::string& file, const char* section, const char* key, int def) {
  return static_cast<int>(GetPrivateProfileInt(section, key, def, file.c_str()));
}
bool Flag(const std::string& file, const char* section, const char* key, bool def) {
  return Int(file, section, key, def ? 1 : 0) != 0;
}
// size counts the terminating null, so at most size - 1 characters come back. The string is cut to
// the returned length, otherwise it would keep its padding of nulls.
std::string Text(const std::string& file, const char* section, const char* key, const char* def, DWORD size) {
  std::string out(size, '\0');
  const DWORD n = GetPrivateProfileString(section, key, def, out.data(), size, file.c_str());
  out.resize(n);
  return out;
}
// The proportions are read as text and converted as decimal.
int Proportion(const std::string& file, const char* key) {
  // Base 10 keeps a leading zero from meaning octal. Text without a leading number gives 0, which
  // the caller's clamp raises to the minimum.
  return static_cast<int>(std::strtol(Text(file, "UI", key, "500000", 32).c_str(), nullptr, 10));
}

}  // namespace

// Any text other than these three, "1" included, means the standard mode.
int DecodeSimpleUI(const std::string& stored) {
  if (stored == "0") return kUiKeyboard;
  if (stored == "2") return kUiFast;
  if (stored == "3") return kUiArbitrage;
  return kUiStandard;
}

// The inverse of DecodeSimpleUI: each of the four modes comes back unchanged after a round trip,
// and an unknown mode is stored as standard.
const char* EncodeSimpleUI(int mode) {
  switch (mode) {
    case kUiKeyboard:
      return "0";
    case kUiFast:
      return "2";
    case kUiArbitrage:
      return "3";
    default:
      return "1";
  }
}

int QueryIntervalMs(const std::string& installIni) {
  constexpr int kMaxSeconds = std::numeric_limits<std::int32_t>::max() / 1000;
  // Clamped before multiplying, so the product cannot overflow: the largest is 2147483 * 1000 =
  // 2147483000. A stored -5 gives 0.
  return std::clamp(Int(installIni, "UI", "QueryInterval", 10), 0, kMaxSeconds) * 1000;
}

LoginPageSettings LoadLoginPageSettings(const std::string& installIni, const std::string& userIni,
                                        const std::string& tradeSystem, int serverCount) {
  LoginPageSettings s;
  s.queryIntervalMs = QueryIntervalMs(installIni);
  s.noSK = Int(installIni, "UI", "NoSK", 0);
  s.uiMode = DecodeSimpleUI(Text(installIni, "Script", "SimpleUI", "1", 16));
  // Arbitrage is chosen again at every login: the page starts on standard.
  if (s.uiMode != kUiKeyboard && s.uiMode != kUiFast) s.uiMode = kUiStandard;
  // The trade system's name is the section, so each system remembers its own server and account.
  const char* section = tradeSystem.c_str();
  s.server = Int(userIni, section, "server", 0);
  // A remembered server 4 falls back to 0 when the list has only 3 entries.
  if (s.server < 0 || s.server >= serverCount) s.server = 0;
  s.saveAccount = Flag(userIni, section, "SaveAccount", true);
  s.account = Text(userIni, section, "Account", "", 256);
  // With noSK 1 there is one type, so a stored SecType of 1 becomes 0. With noSK 2 the default is
  // 1, but a stored 0 still holds.
  const int types = s.noSK == 1 ? 1 : 2;
  s.secType = Int(userIni, "UI", "SecType", s.noSK == 2 ? 1 : 0);
  if (s.secType < 0 || s.secType >= types) s.secType = 0;
  return s;
}

TradeOptions LoadTradeOptions(const std::string& accountIni, const std::string& installIni, int uiMode,
                              int backendKind) {
  const std::string& a = accountIni;
  TradeOptions o;
  // The account's value wins, then the install's, then the constant.
  o.hideTradePanel = Flag(a, "UI", "HideTradePanel", Flag(installIni, "UI", "HideTradePanel", false));
  o.pPercent = std::clamp(Proportion(a, "PPercent"), kPPercentMin, kPPercentMax);
  // The default 500000 lies above this maximum, so a missing key yields 465000.
  o.pPercentWidth = std::clamp(Proportion(a, "PPercentWidth"), kPPercentMin, kPPercentWidthMax);
  o.left = Flag(a, "UI", "Left", false);
  o.layOut1 = Int(a, "UI", "LayOut1", 0);
  o.layOut2 = Int(a, "UI", "LayOut2", 1);
  if (o.layOut1 < 0 || o.layOut1 > 3) o.layOut1 = 0;
  if (o.layOut2 < 0 || o.layOut2 > 3) o.layOut2 = 1;
  o.floatUI = Flag(a, "Script", "FloatUI", Flag(installIni, "Script", "FloatUI", false));
  o.floatUIAutoHide = Flag(a, "Script", "FloatUIAutoHide", Flag(installIni, "Script", "FloatUIAutoHide", true));
  o.quickDeal = Flag(a, "Script", "QuickDeal", Flag(installIni, "Script", "QuickDeal", true));
  o.alpha = Int(a, "Script", "Alpha", 0);
  o.expressOrder = Flag(a, "Config", "ExpressOrder", false);
  o.hedgeFlagStored = Int(a, "Config", "HedgeFlag", 0);
  o.hedgeFlag = '1';
  o.directCancelOrder = Flag(a, "Script", "DirectCancelOrder", true);
  o.clickOrderToClose = Flag(a, "Script", "ClickOrderToClose", true);
  o.fastClosePosition = Flag(a, "Script", "FastClosePosition", false);
  o.resetUI = Flag(a, "Script", "ResetUI", true);
  o.resetToNow = Flag(a, "Script", "ResetToNow", false);
  o.resetToOpen = Flag(a, "Script", "ResetToOpen", true);
  o.useLastClose = Flag(a, "Script", "UseLastClose", false);
  o.stopLPrice = Int(a, "Script", "StopLPrice", 0);
  o.stopPPrice = Int(a, "Script", "StopPPrice", 0);
  o.stopExpiredDefault = Int(a, "Script", "StopExpiredDefault", 1);
  o.stopTriggerMethodL = Int(a, "Script", "StopTriggerMethodL", 0);
  o.stopTriggerMethodP = Int(a, "Script", "StopTriggerMethodP", 1);
  o.reInputOrder = Flag(a, "Script", "ReInputOrder", true);
  o.reInputOrderS = Flag(a, "Script", "ReInputOrderS", true);
  o.actionOnLimit = Flag(a, "Script", "ActionOnLimit", false);
  o.actionOnLimitS = Flag(a, "Script", "ActionOnLimitS", false);
  o.syncContract = Flag(a, "Script", "SyncContract", true);
  o.playDealSound = Flag(a, "Script", "PlayDealSound", false);
  // The default is the struct's own initial value, read before the assignment replaces it.
  o.dealSound = Text(a, "Script", "DealSound", o.dealSound.c_str(), 260);
  o.autopending1 = Int(a, "Script", "Autopending1", 0);
  // Overrides whatever the account stored.
  if (backendKind > 1) o.autopending1 = 2;
  o.manualOffset = Int(a, "Script", "ManualOffset", 0);
  o.focusInputOrder = Int(a, "Script", "FocusInputOrder", 3);
  o.timeOut = Int(a, "Script", "TimeOut", 5);
  // Must follow the TimeOut line: with TimeOut 8 and no TimeOutS, both are 8. The two PriceOffset
  // variants below lean on PriceOffset the same way.
  o.timeOutS = Int(a, "Script", "TimeOutS", o.timeOut);
  o.priceOffset = Int(a, "Script", "PriceOffset", 0);
  Int(a, "Script", "PriceOffsetReInOrder", 0);  // read and ignored: re-entries keep the price
  o.priceOffsetS = Int(a, "Script", "PriceOffsetS", o.priceOffset);
  o.priceOffsetSSell = Int(a, "Script", "PriceOffsetSSell", o.priceOffset);
  Int(a, "Script", "PriceOffsetReInOrderS", 0);
  o.stopTrigger = Int(a, "Script", "StopTrigger", 2);
  o.stopTriggerP = Int(a, "Script", "StopTriggerP", 1);
  o.defaultPrice = Int(a, "Script", "DefaultPrice", 0);
  o.refreshPrice = Flag(a, "Script", "RefreshPrice", false);
  o.autoLockSystem = Int(a, "Script", "AutoLockSystem", 0);
  o.autoAdjustPrice = Int(a, "Script", "AutoAdjustPrice", 0);
  o.autoCancleOrder = Flag(a, "Script", "AutoCancleOrder", false);
  o.orderColor = Int(a, "Script", "OrderColor", 0);
  o.coExpiredDefault = Int(a, "Script", "COExpiredDefault", Int(installIni, "Script", "COExpiredDefault", 0));
  o.orderTag = uiMode == kUiFast ? 10 : Int(a, "UI", "OrderTag", 10);
  return o;
}

std::array<int, 4> ParseFloatPos(const std::string& text) {
  std::array<int, 4> r{0, 0, 0, 0};
  // Scanning stops at the first part that does not match, so "10,20" gives 10, 20, 0, 0. %i also
  // accepts hexadecimal and octal forms.
  std::sscanf(text.c_str(), "%i,%i,%i,%i", &r[0], &r[1], &r[2], &r[3]);
  return r;
}

}  // namespace tradeui
