// The trade event handler's dispatch: each trade event of message 2566 goes to
// its family's step; here too the steps every family shares (giving a
// buffer back, the status line, the page, a failed login, re-posts).
#include "trade/TradeEventHandler.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "trade/SettlementReceiver.h"
#include "trade/TradeEventsInternal.h"
#include "trade/TradeFiles.h"
#include "trade/TraderDll.h"

using platform::GbkToUtf8;

namespace tradeevent_detail {

// The text itself is the printf pattern, so it must hold exactly one conversion for a long long
// (%lld). Results over 255 bytes are cut.
std::string Format(const char* utf8, long long value) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, utf8, value);
  return buffer;
}

std::string FormatPrice(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

// Takes out blanks inside the text as well as at its ends, so " a b " becomes "ab"; tabs and line
// ends stay.
std::string StripBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

int Box(const std::string& text, const char* caption, UINT type) {
  return MessageBox(TradeMessageOwner(), text, caption, type);
}

}  // namespace tradeevent_detail

using namespace tradeevent_detail;

TradeEventHandler::TradeEventHandler(TradeFrame& frame, TradeView& view, TradeSessionPaths paths)
    : frame_(frame), view_(view), paths_(std::move(paths)) {}

// The path is built afresh from the investor id the model holds at the moment of the call, so it
// must not be asked for before that id is set.
std::string TradeEventHandler::AccountFile(const char* name) const {
  return AccountFilePath(paths_.dataPrefix, model_.investorId, name);
}

// Zero is accepted, so a step may call this on a path without a payload. Afterwards the address is
// dead: whatever is still needed must have been copied out before.
void TradeEventHandler::freeBuffer(LPARAM lParam) {
  if (lParam != 0) TraderDll().TraderDllFree(reinterpret_cast<void*>(lParam));
}

void TradeEventHandler::status(const std::string& utf8) {
  view_.SetText(TradeText::kStatusLine, utf8, TextColor::kNormal);
}

void TradeEventHandler::setPage(int page) {
  model_.page = page;
  view_.ShowPage(page);
}

// Returns a copy, converted from the library's GBK, so the text outlives the buffer. The buffer
// itself is not given back here; that stays with the caller.
std::string TradeEventHandler::eventText(LPARAM lParam, const char* fixedUtf8) const {
  if (lParam == 0) return fixedUtf8;
  return GbkToUtf8(reinterpret_cast<const char*>(lParam));
}

// The status text is set last, after the logout and the panel change, so nothing done here can
// write over the reason for the failure.
void TradeEventHandler::failLogin(const std::string& utf8) {
  LogOut();
  frame_.SetTradePanelState(0);
  status(utf8);
}

// Queued rather than called, so the current step ends before the event comes back through
// OnTradeEvent. The payload is 0: the step that receives it must cope without a text or record,
// and has no buffer to return.
void TradeEventHandler::postSelf(int event, bool error) {
  PostMessage(frame_.Window(), kUmTradeEvent, MakeTradeEventWParam(event, error), 0);
}

void TradeEventHandler::postContracts() { PostMessage(frame_.Window(), kUmTradeContracts, 0, 0); }

std::string TradeEventHandler::readFileText(const std::string& path, bool remove) const {
  std::string text;
  {
    // The inner block closes the stream before the file may be deleted, since Windows refuses to
    // delete a file that is open this way. A file that can't be opened gives an empty text, the
    // same as an empty file.
    std::ifstream in(path, std::ios::binary);
    if (in) text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Only the library's own temporary file goes: the path is the library's word.
  if (remove) DeleteLibraryTempFile(path);
  return text;
}

LRESULT TradeEventHandler::OnTradeEvent(WPARAM wParam, LPARAM lParam) {
  // Without a bound library the payload can't even be given back, as freeBuffer calls into that
  // library.
  if (!TraderDllBound()) return 0;
  // Queued before the session ended: its buffer went back with the session.
  if (TradeEventIsStale(wParam)) return 0;
  const int event = static_cast<int>(wParam & 0xFFFF);
  const int high = static_cast<int>((wParam >> 16) & 0xFFFF);
  // Any non-zero high word counts as an error, except where the event uses that word for something
  // else: for teServerIndex a high word of 3 means server 3, not a failure.
  const bool error = high != 0;
  switch (event) {
    case teConnectState:
      // Here lParam is the state number itself, not an address, so it must not go to freeBuffer.
      onConnectState(static_cast<int>(lParam));
      break;
    case teServerIndex:
      // The index comes from an unsigned 16-bit half and can't be negative, so only the upper
      // bound is checked; an index out of range leaves the current server.
      if (high < TraderDll().GetServerCount()) model_.server = high;
      break;
    case teSettlementInfo:
      onSettlementInfo(error, lParam);
      break;
    case teSettlementConfirm:
      onSettlementConfirm(error, lParam);
      break;
    case teOrderInsertError:
      onOrderInsertError(error, lParam);
      break;
    case teOrderActionError:
      onOrderActionError(error, lParam);
      break;
    case teContract:
      onContract(error, lParam);
      break;
    case teLoginInfo:
      onLoginInfo(error, lParam);
      break;
    case teTradingAccount:
      onTradingAccount(error, lParam);
      break;
    case teInvestorPosition:
      onPosition(error, lParam);
      break;
    case teTrade:
      onTrade(error, lParam);
      break;
    case teOrder:
      onOrder(error, lParam);
      break;
    case teChangePassword:
      onChangePassword(error, lParam);
      break;
    case teMaxOrderVolume:
      onMaxOrderVolume(error, lParam);
      break;
    case teSinglePosition:
      if (lParam != 0 && !error) {
        const auto* r = reinterpret_cast<const PositionReplyRecord*>(lParam);
        // Records with a volume below 1 are not passed on, but their buffer is still returned
        // below.
        if (r->Volume >= 1) frame_.OnPositionRecord(*r);
      }
      freeBuffer(lParam);
      break;
    case teOrderReturn:
      onOrderReturn(lParam);
      break;
    case teTradeReturn:
      onTradeReturn(error, lParam);
      break;
    case teBank:
      onBank(error, lParam);
      break;
    case teBankBalance:
      onBankBalance(error, lParam);
      break;
    case teBankTransferDetail:
      onBankTransferDetail(error, lParam);
      break;
    case teBankToFuture:
    case teFutureToBank:
      // Both directions share one step; the event code is passed along to tell them apart.
      onTransfer(event, error, lParam);
      break;
    case teBrokerNotice:
      onBrokerNotice(error, lParam);
      break;
    case teSystemMessage:
      if (lParam != 0) {
        Box(eventText(lParam, ""), "交易系统提示", MB_ICONINFORMATION | MB_TOPMOST);
        freeBuffer(lParam);
      }
      break;
    case teExchangeStatus:
      onExchangeStatus(lParam);
      break;
    case teCfmmc:
      onCfmmc(error, lParam);
      break;
    case teFutureToBankLimit:
      onWithdrawalFloor(error, lParam);
      break;
    case teBankAccount:
      onBankAccount(error, lParam);
      break;
    case teBankAccountUpdate:
      onBankAccountUpdate(lParam);
      break;
    default:
      break;  // ignored codes: their lParam is not ours to give back
  }
  return 0;
}
