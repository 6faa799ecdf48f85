// The trade event handler's bank events: the transfer banks and their
// accounts, bank balances, transfer history, transfers both ways and the
// withdrawal floor, the last step of the login sequence.
#include <cstring>
#include <filesystem>

#include "platform/profile/Profile.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeContracts.h"
#include "trade/TradeEventHandler.h"
#include "trade/TradeEventsInternal.h"
#include "trade/TraderDll.h"

using platform::GbkToUtf8;
using namespace tradeevent_detail;

std::string TradeEventHandler::bankItem(const CKaloTransferBankField& bank, bool withAccount) const {
  const std::string name = GbkToUtf8(Field(bank.BankName));
  if (!withAccount) return name;
  return name + " " + MaskedAccount(Field(bank.BankAccount));
}

void TradeEventHandler::bankChooserSelectFirst() { model_.bankSelected = model_.bankItems.empty() ? -1 : 0; }

// Asks for one account at a time: the first bank whose account is still empty gets the query, and
// the loop ends there whether or not it was accepted. The end of each answer calls this again for
// the next bank. `pending` becomes true only when a query is under way, and the caller must then
// wait instead of going on.
void TradeEventHandler::askBankAccounts(bool showText, bool* pending) {
  *pending = false;
  auto query = TraderDll().QueryBankAccount;
  if (query == nullptr) return;
  for (auto& bank : model_.banks) {
    if (bank.BankAccount[0] != 0) continue;
    if (query(&bank) == 0) {
      // The "X" marks the bank as asked. It makes the account non-empty, so the next call passes
      // on to the following bank, and onBankAccount recognises by it the banks that never got an
      // account.
      Put(bank.BankAccount, "X");
      if (showText) status("正在查询银行帐号...");
      *pending = true;
    }
    return;
  }
}

// Only the first bank is asked. With no such function, no bank or a refused query, an error event
// is posted instead, so that onWithdrawalFloor runs in each case and the login sequence can't stop
// here.
void TradeEventHandler::askWithdrawalFloor() {
  auto query = TraderDll().QueryFutureToBankLimit;
  if (query != nullptr && !model_.banks.empty()) {
    const auto& bank = model_.banks.front();
    if (query(&bank, Field(bank.BankBranchID).c_str()) == 0) {
      status("正在查询转帐限额...");
      return;
    }
  }
  postSelf(teFutureToBankLimit, true);
}

void TradeEventHandler::onBank(bool error, LPARAM lParam) {
  if (!error && lParam != 0) {
    CKaloTransferBankField bank;
    std::memcpy(&bank, reinterpret_cast<const void*>(lParam), sizeof bank);
    // The name is kept under the bank's id, still in GBK, because onBankAccountUpdate reads it
    // back when it adds a bank.
    WritePrivateProfileString("Bank", ("B" + Field(bank.BankID)).c_str(), Field(bank.BankName).c_str(),
                              AccountFile("consign.ini").c_str());
    const int kind = TraderDll().GetShortNameOfTradeSystem(nullptr, 0);
    // `banks` and `bankItems` run in parallel: entry i of one belongs to entry i of the other, so
    // each insertion or removal must touch both.
    model_.banks.push_back(bank);
    model_.bankItems.push_back(bankItem(bank, kind == 1 || kind == 2));
    view_.BanksChanged();
    freeBuffer(lParam);
    // Each bank arrives as its own event. The code below runs only for an error or for the empty
    // payload that ends the list.
    return;
  }
  // An error doesn't end the step: the banks received so far are still offered and their accounts
  // asked for.
  if (error) {
    view_.SetText(TradeText::kBankNotice, eventText(lParam, "查询银行列表失败，系统内存不足。"), TextColor::kRed);
    freeBuffer(lParam);
  }
  if (model_.bankItems.empty()) {
    postSelf(teFutureToBankLimit, true);
    return;
  }
  bankChooserSelectFirst();
  view_.BanksChanged();
  bool pending = false;
  askBankAccounts(true, &pending);
  // With an account query under way, the floor is asked for later, by onBankAccount once the
  // accounts are through.
  if (!pending) askWithdrawalFloor();
}

void TradeEventHandler::onBankAccount(bool error, LPARAM lParam) {
  // A failed account query ends the whole round of accounts; the sequence goes straight on to the
  // withdrawal floor.
  if (error) {
    freeBuffer(lParam);
    askWithdrawalFloor();
    return;
  }
  if (lParam != 0) {
    const auto* r = reinterpret_cast<const CKaloTransferBankField*>(lParam);
    for (std::size_t i = 0; i < model_.banks.size(); ++i) {
      if (Field(model_.banks[i].BankID) != Field(r->BankID)) continue;
      // An empty account keeps the bank waiting ("X"), so that it is dropped at
      // the end rather than asked for again and again.
      if (r->BankAccount[0] == 0) break;
      std::memcpy(model_.banks[i].BankAccount, r->BankAccount, sizeof r->BankAccount);
      model_.bankItems[i] = bankItem(model_.banks[i], true);
      view_.BanksChanged();
      break;
    }
    freeBuffer(lParam);
    return;
  }
  // No error and no payload means the current bank's answer is complete, so the next bank without
  // an account is asked. The clean-up below waits until no further query starts.
  bool pending = false;
  askBankAccounts(false, &pending);
  if (pending) return;
  // Runs from the back so that an erase moves only entries already visited: with three banks i is
  // 2, 1, 0. Testing before the decrement also keeps an empty list from wrapping round.
  for (std::size_t i = model_.banks.size(); i-- > 0;) {
    if (Field(model_.banks[i].BankAccount) == "X") {
      model_.banks.erase(model_.banks.begin() + static_cast<long>(i));
      model_.bankItems.erase(model_.bankItems.begin() + static_cast<long>(i));
    }
  }
  // The removals may have shifted the entries, so the old selection index no longer holds.
  bankChooserSelectFirst();
  view_.BanksChanged();
  askWithdrawalFloor();
}

void TradeEventHandler::onBankAccountUpdate(LPARAM lParam) {
  if (lParam == 0) return;
  CKaloTransferBankField r;
  std::memcpy(&r, reinterpret_cast<const void*>(lParam), sizeof r);
  // Copied and given back at once, so the several exits below need not think of the buffer.
  freeBuffer(lParam);
  for (std::size_t i = 0; i < model_.banks.size(); ++i) {
    if (Field(model_.banks[i].BankID) != Field(r.BankID)) continue;
    if (r.BankAccount[0] != 0) {
      std::memcpy(model_.banks[i].BankAccount, r.BankAccount, sizeof r.BankAccount);
      model_.bankItems[i] = bankItem(model_.banks[i], true);
    } else {
      model_.banks.erase(model_.banks.begin() + static_cast<long>(i));
      model_.bankItems.erase(model_.bankItems.begin() + static_cast<long>(i));
      if (model_.bankSelected >= static_cast<int>(model_.bankItems.size()) ||
          model_.bankSelected == static_cast<int>(i))
        model_.bankSelected = -1;
      else if (model_.bankSelected > static_cast<int>(i))
        --model_.bankSelected;
      if (model_.bankSelected < 0) bankChooserSelectFirst();
    }
    view_.BanksChanged();
    return;
  }
  // A bank not yet in the list takes its name from the entry onBank saved for this id; without
  // such an entry the name is empty.
  char name[49] = {};
  GetPrivateProfileString("Bank", ("B" + Field(r.BankID)).c_str(), "", name, sizeof name,
                          AccountFile("consign.ini").c_str());
  Put(r.BankName, name);
  model_.banks.push_back(r);
  model_.bankItems.push_back(bankItem(r, true));
  if (model_.bankItems.size() == 1) model_.bankSelected = 0;
  view_.BanksChanged();
}

void TradeEventHandler::onBankBalance(bool error, LPARAM lParam) {
  if (error || lParam == 0) {
    // The payload is read as a text only when the error flag is set. The result is a copy, so the
    // message box can still show it after the buffer has gone back.
    const std::string text = eventText(error ? lParam : 0, "查银行资金失败，系统内存不足。");
    view_.SetText(TradeText::kBankNotice, text, TextColor::kRed);
    freeBuffer(lParam);
    if (error) Box(text, "错误", MB_ICONERROR);
    return;
  }
  const auto* r = reinterpret_cast<const BankBalanceRecord*>(lParam);
  // Also clears a failure notice left by an earlier query: the line shows the floor again, or
  // nothing when the floor is 0.
  view_.SetText(TradeText::kBankNotice,
                model_.withdrawalFloor != 0 ? Format("交易期间，出金下限为%lld元。", model_.withdrawalFloor) : "",
                TextColor::kNormal);
  view_.SetText(TradeText::kBankBalance, FormatPrice(r->Balance), TextColor::kNormal);
  freeBuffer(lParam);
}

void TradeEventHandler::onBankTransferDetail(bool error, LPARAM lParam) {
  if (error || lParam == 0) {
    view_.SetText(TradeText::kBankMemo, eventText(error ? lParam : 0, "查转帐记录失败，系统内存不足。"),
                  TextColor::kNormal);
    freeBuffer(lParam);
    return;
  }
  // The history file is the library's: read (a regular file only), never
  // deleted here; the library removes it with its buffer.
  const std::string path(reinterpret_cast<const char*>(lParam));
  std::error_code ec;
  // symlink_status looks at the path itself without following it, so a link is not read. With the
  // error code it reports failure without throwing, and a missing file simply leaves the memo
  // empty.
  const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec));
  view_.SetText(TradeText::kBankMemo, regular ? GbkToUtf8(readFileText(path, false)) : std::string(),
                TextColor::kNormal);
  freeBuffer(lParam);
}

void TradeEventHandler::onTransfer(int event, bool error, LPARAM lParam) {
  const bool toFuture = event == teBankToFuture;
  if (error) {
    const std::string text = eventText(
        lParam, toFuture ? "转帐（银行转期货）失败，系统内存不足。" : "转帐（期货转银行）失败，系统内存不足。");
    view_.SetText(TradeText::kBankNotice, text, TextColor::kRed);
    freeBuffer(lParam);
    Box(text, "错误", MB_ICONERROR);
    return;
  }
  // The amount is emptied only after a success; a failed transfer leaves it in place.
  view_.SetText(TradeText::kBankAmount, "", TextColor::kNormal);
  view_.SetText(TradeText::kBankNotice,
                eventText(lParam, toFuture ? "转帐（银行转期货）成功。" : "转帐（期货转银行）成功。"),
                TextColor::kBlue);
  freeBuffer(lParam);
  // The transfer has made both figures out of date, so they are marked as to be queried;
  // onBankBalance fills in the balance again.
  view_.SetText(TradeText::kBankWithdrawable, "待查", TextColor::kNormal);
  view_.SetText(TradeText::kBankBalance, "待查", TextColor::kNormal);
}

void TradeEventHandler::onWithdrawalFloor(bool error, LPARAM lParam) {
  std::int32_t floor = 0;
  // An error or a missing payload leaves the floor at 0, which onBankBalance treats as no floor to
  // show.
  if (!error && lParam != 0) std::memcpy(&floor, reinterpret_cast<const void*>(lParam), sizeof floor);
  model_.withdrawalFloor = floor;
  freeBuffer(lParam);
  // Once logged in, the answer only updates the floor. Going on would run the end of the login
  // sequence a second time.
  if (model_.page >= tradepage::kLoggedIn) return;
  // The check page is passed over on a marked relogin or when there are no automatic orders to
  // show; the confirmation is then called directly, as if its button had been pressed.
  if (model_.reloginMark || !frame_.HasAutoOrders()) {
    CheckListConfirmed();
    return;
  }
  // The list is filled before the page is switched, so the page doesn't appear with old or empty
  // contents.
  frame_.FillAutoOrderCheckList();
  setPage(tradepage::kCheckList);
}
