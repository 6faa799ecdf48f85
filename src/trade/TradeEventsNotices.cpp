// The trade event handler's notices and account answers: the broker's
// notice, the exchanges' status (an exchange opening, or the server asking
// for a re-login), the funds, the maximum order volume, the password change
// and the margin centre's login.
#include <cstring>

#include "platform/security/SecretWipe.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeEventHandler.h"
#include "trade/TradeEventsInternal.h"
#include "trade/TraderDll.h"

using platform::GbkToUtf8;
using namespace tradeevent_detail;

// The answer is one buffer: the NUL-terminated name of a text file, then two doubles directly
// behind the NUL. The first is shown as the funds, the second as the amount that can be withdrawn.
void TradeEventHandler::onTradingAccount(bool error, LPARAM lParam) {
  if (error || lParam == 0) {
    view_.SetText(TradeText::kQueryNote, eventText(error ? lParam : 0, "查询失败，系统内存不足。"), TextColor::kRed);
    freeBuffer(lParam);
    return;
  }
  const char* name = reinterpret_cast<const char*>(lParam);
  view_.SetText(TradeText::kQueryMemo, GbkToUtf8(readFileText(name, true)), TextColor::kNormal);
  // The doubles follow a text of varying length and need not be aligned, so memcpy reads them
  // instead of a cast pointer. Behind the name "ab" they would start at byte 3.
  double amounts[2] = {};
  std::memcpy(amounts, name + std::strlen(name) + 1, sizeof amounts);
  // A zero amount leaves the funds shown so far as they are.
  if (amounts[0] != 0) {
    const std::string funds = FormatPrice(amounts[0]);
    switch (model_.uiMode) {
      case 1:
        view_.SetText(TradeText::kKeyboardFunds, funds, TextColor::kNormal);
        break;
      case 2:
        view_.SetText(TradeText::kFastFunds, funds, TextColor::kNormal);
        break;
      case 0: {
        std::string hint = view_.Text(TradeText::kOrderHint);
        // Funds join a volume hint instead of replacing it: "可开: 5" keeps its volume and gets the
        // amount behind it, and an older amount is cut off first. A hint that starts otherwise is
        // overwritten whole.
        if (hint.rfind("可开: ", 0) == 0) {
          const auto at = hint.find("资金: ", 6);
          hint = hint.substr(0, at == std::string::npos ? hint.size() : at) + "  资金: " + funds;
        } else {
          hint = "资金: " + funds;
        }
        view_.SetText(TradeText::kOrderHint, hint, TextColor::kNormal);
        break;
      }
      default:
        break;
    }
  }
  view_.SetText(TradeText::kBankNotice,
                model_.withdrawalFloor != 0 ? Format("交易期间，出金下限为%lld元。", model_.withdrawalFloor) : "",
                TextColor::kNormal);
  view_.SetText(TradeText::kBankWithdrawable, FormatPrice(amounts[1]), TextColor::kNormal);
  freeBuffer(lParam);
  view_.SetText(TradeText::kQueryNote, "日期格式为YYYYMMDD，如20070801。", TextColor::kBlue);
}

// On failure lParam is a buffer with the message. On success it is just a flag, nonzero for the
// funds password and zero for the trading password, so nothing is freed there.
void TradeEventHandler::onChangePassword(bool error, LPARAM lParam) {
  if (error) {
    const std::string text = eventText(lParam, "系统内存不足。  ");
    freeBuffer(lParam);
    Box(text, "修改密码失败", MB_ICONERROR);
  } else {
    Box(lParam != 0 ? "修改资金密码成功，下次请使用新密码。" : "修改交易密码成功，下次登录请使用新密码。  ",
        "修改密码成功", MB_ICONINFORMATION);
  }
  frame_.RefocusTradePanel();
}

void TradeEventHandler::onMaxOrderVolume(bool error, LPARAM lParam) {
  if (error || lParam == 0) {
    if (model_.uiMode == 0) {
      view_.SetText(TradeText::kOrderHint, eventText(error ? lParam : 0, "查询可开平数量失败，系统内存不足。"),
                    TextColor::kRed);
    } else if (model_.uiMode == 1 || model_.uiMode == 2) {
      Box(eventText(error ? lParam : 0, "查询可开数量失败，系统内存不足。  "), "提示", MB_ICONWARNING);
      frame_.RefocusTradePanel();
    }
    freeBuffer(lParam);
    return;
  }
  const auto* r = reinterpret_cast<const MaxOrderVolumeRecord*>(lParam);
  const std::string volume = std::to_string(r->Volume);
  // An answer that MaxVolumeApplies rejects shows nothing, yet its buffer is still freed and the
  // funds are still asked for below.
  if (!frame_.MaxVolumeApplies(*r)) {
  } else if (model_.uiMode == 0) {
    const char* format = r->OffsetFlag == tradecode::kOpen         ? "可开: %lld"
                         : r->OffsetFlag == tradecode::kCloseToday ? "可平今: %lld"
                                                                   : "可平: %lld";
    view_.SetText(TradeText::kOrderHint, Format(format, r->Volume), TextColor::kBlue);
  } else if (model_.uiMode == 1 && r->OffsetFlag == tradecode::kOpen) {
    view_.SetText(TradeText::kKeyboardVolume, volume, TextColor::kNormal);
  } else if (model_.uiMode == 2 && r->OffsetFlag == tradecode::kOpen) {
    view_.SetText(TradeText::kFastVolume, volume, TextColor::kNormal);
  }
  freeBuffer(lParam);
  // r points into the freed buffer and must not be used from here on. The answer to this query is
  // handled by onTradingAccount, which adds the funds to the hint just written.
  const int result = TraderDll().QueryTradingAccount(model_.tradingDay.c_str(), 1);
  if (result != 0 && (model_.uiMode == 1 || model_.uiMode == 2)) {
    Box(Format("查可用资金失败 (%lld) ", result), "提示", MB_ICONWARNING);
    frame_.RefocusTradePanel();
  }
}

void TradeEventHandler::onBrokerNotice(bool error, LPARAM lParam) {
  const std::string text = error ? std::string() : readFileText(paths_.programFolder + "BrokerNote.txt", false);
  freeBuffer(lParam);
  if (!text.empty()) {
    view_.SetText(TradeText::kNotice, GbkToUtf8(text), TextColor::kNormal);
    // ConfirmPressed acts on the current page, so the page is set before it. In a re-login the
    // notice is confirmed at once, without the user.
    setPage(tradepage::kSystemNotice);
    if (model_.reloginMark) ConfirmPressed();
    return;
  }
  // With no notice to show, this step is confirmed straight away and the login moves on.
  setPage(tradepage::kSystemNotice);
  ConfirmPressed();
}

void TradeEventHandler::onExchangeStatus(LPARAM lParam) {
  auto& dll = TraderDll();
  if (lParam == 0) {
    // Before the login is complete there is no session to renew, so the request is ignored.
    if (model_.page < tradepage::kLoggedIn) return;
    log_.TradeLog(3016, "0|");
    // The password buffer has the room the login gives it (a shorter one
    // would cut the password and the re-login would fail); every copy is
    // wiped once the login has it.
    char id[kInvestorTextSize] = {}, password[kLoginPasswordSize] = {};
    dll.GetInvestor(nullptr, 0, id, sizeof id, password, sizeof password);
    std::string passwordCopy(password, strnlen(password, sizeof password));
    platform::WipeSecret(password, sizeof password);
    model_.reloginMark = true;
    // LogOut finalizes the library and clears the mark, so the id and password have to be fetched
    // before it and the mark set again after it.
    LogOut();
    // The panel's reset must know a re-login runs (a locked panel stays locked).
    model_.reloginMark = true;
    frame_.SetTradePanelState(0);
    if (!frame_.TradePanelOpen()) frame_.OpenTradePanel();
    model_.reloginMark = true;
    Login(model_.server, id, passwordCopy, "");
    platform::WipeSecret(passwordCopy);
    return;
  }
  // The low 16 bits carry the kind, the next 16 the exchange's index: 0x00030001 is kind 1 for
  // index 3.
  const int kind = static_cast<int>(lParam & 0xFFFF);
  if ((kind != 1 && kind != 2) || dll.GetExchangeID == nullptr) return;
  char exchange[kExchangeIdSize] = {};
  dll.GetExchangeID(static_cast<int>((lParam >> 16) & 0xFFFF), exchange, sizeof exchange);
  log_.TradeLog(3016, std::string(kind == 1 ? "1|" : "2|") + exchange);
  if (kind == 1) {
    frame_.SendOpeningOrders(exchange);
    frame_.FireOpenConditionOrders(exchange);
  }
}

void TradeEventHandler::onCfmmc(bool error, LPARAM lParam) {
  if (error || lParam == 0) {
    if (model_.page == tradepage::kQueryPage)
      view_.SetText(TradeText::kQueryNote, eventText(error ? lParam : 0, "系统内存不足。"), TextColor::kRed);
    freeBuffer(lParam);
    return;
  }
  CfmmcLoginInfo info;
  std::memcpy(&info, reinterpret_cast<const void*>(lParam), sizeof info);
  // info is a copy, so the buffer can go before the form opens. The copy is wiped as soon as
  // ShowCfmmcForm returns, so the form must not keep a reference to it.
  freeBuffer(lParam);
  frame_.ShowCfmmcForm(info);
  platform::WipeSecret(&info, sizeof info);
}
