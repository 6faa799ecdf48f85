// The trade event handler's session and login events: the login, confirm and
// exit buttons, log-out, the connection state, the settlement statement and
// its confirmation, the contract list and the investor's login information.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "trade/SettlementReceiver.h"
#include "trade/TradeContracts.h"
#include "trade/TradeEventHandler.h"
#include "trade/TradeEventsInternal.h"
#include "trade/TradeFiles.h"
#include "trade/TraderDll.h"

using platform::GbkToUtf8;
using namespace tradeevent_detail;

namespace {

// Shown by onConnectState at the first lost connection of a calendar day.
const char* const kDailyWarning =
    "与交易服务器的网络连接已断开，正在重新连接。网络断开期间，止损止盈、条件单等功能将不可用。  \n\n"
    "要提高网络的可靠性，登录交易时应选择与您网络类型对应的交易站点，即电信用户登录电信站点、\n"
    "联通用户登录联通站点。交易期间，请勿运行占用网络带宽大的程序。\n\n本信息每日仅提示一次。";

// Packs the local date into one number that sorts by day: 5 March 2024 gives 20240000 + 300 + 5 =
// 20240305.
int TodayNumber() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return st.wYear * 10000 + st.wMonth * 100 + st.wDay;
}

}  // namespace

// ---- Login button, confirm and exit buttons, log-out ----

int TradeEventHandler::Login(int server, const std::string& account, const std::string& password,
                             const std::string& code) {
  auto& dll = TraderDll();
  // A null entry point means that the library is not there to log in with. As on the other failure
  // paths, the re-login mark is dropped, or the next login by hand would skip the notices in
  // ConfirmPressed.
  if (dll.TradeInitialize == nullptr) {
    model_.reloginMark = false;
    status("登录失败，请重新安装本软件。");
    return -1;
  }
  model_.server = server;
  // Statement queries of an earlier session get no answer any more. Left in place, they would be
  // taken for the asker of this login's statement in onSettlementInfo.
  ForgetStatementQueries();
  const std::string consign = paths_.dataPrefix + "Consign.ini";
  const int result = dll.TradeInitialize(static_cast<TradeHwnd>(frame_.Window()), kUmTradeEvent, server,
                                         account.c_str(), password.c_str(), code.c_str(), consign.c_str());
  // Zero means only that the login has started. Its outcome comes later as an event, and
  // onLoginInfo carries the login on from there.
  if (result == 0) {
    frame_.KeepUnlockSecret(password);
    view_.SetText(TradeText::kStatusLine, "正在连接服务器...", TextColor::kBlue);
    return 0;
  }
  model_.reloginMark = false;
  switch (result) {
    case 0x7ffffffa:
      status("登录失败，文件 TBInterB2C.dll 丢失或不正确。");
      break;
    case 0x7ffffffb:
      status("登录失败，交易初始化失败。");
      break;
    case 0x7ffffffc:
      status("登录失败。");
      break;
    case 0x7ffffffd:
      status("登录失败，内部错误。");
      break;
    case 0x7ffffffe:
      status("登录失败。内存不足，交易无法初始化。");
      break;
    default:
      status("登录失败，未知错误。");
      break;
  }
  return result;
}

// Ends the library's session first and then resets what belonged to it: awaited answers, order
// queries, cancels, refresh and position list state. The automation and re-login marks go too, so
// a caller that wants a re-login must set the mark again afterwards.
void TradeEventHandler::LogOut() {
  FinalizeTrader(frame_.Window());
  log_.CloseTradeLog();
  model_.awaitingReply.clear();
  ForgetOrderQueries(model_);
  model_.cancelsAsked.clear();
  model_.reloginMark = false;
  model_.automationActive = false;
  model_.refreshMark = false;
  model_.refreshAgain = false;
  model_.positionListOpen = false;
  model_.positionListsAwaited = 0;
  model_.positionsOwed = false;
  model_.positionRetries = 0;
  model_.page = tradepage::kLogin;
  // The broker's terms page relabels both buttons, and a log-out can come from that page, so the
  // usual labels are put back.
  view_.SetText(TradeText::kConfirmButton, "确认", TextColor::kNormal);
  view_.SetText(TradeText::kExitButton, "退出", TextColor::kNormal);
  view_.ShowPage(model_.page);
}

// Moves the login one step on from the current page: login notice, broker's terms, system notice,
// statement. A step that has nothing to show sets the next page and calls this method again; the
// page must change before that call, or the recursion would not end. While an answer is awaited
// the page is kLogin, where a further press falls to the default case and does nothing.
void TradeEventHandler::ConfirmPressed() {
  auto& dll = TraderDll();
  switch (model_.page) {
    case tradepage::kLoginNotice: {
      const std::string terms =
          model_.reloginMark ? std::string() : readFileText(paths_.cfgFolder + "brokernote.txt", false);
      // The terms are left out in a re-login and when their file has no text.
      if (model_.reloginMark || terms.empty()) {
        setPage(tradepage::kBrokerTerms);
        ConfirmPressed();
        return;
      }
      view_.SetText(TradeText::kNotice, GbkToUtf8(terms), TextColor::kNormal);
      view_.SetText(TradeText::kConfirmButton, "认可", TextColor::kNormal);
      view_.SetText(TradeText::kExitButton, "不认可", TextColor::kNormal);
      setPage(tradepage::kBrokerTerms);
      return;
    }
    case tradepage::kBrokerTerms: {
      view_.SetText(TradeText::kConfirmButton, "确认", TextColor::kNormal);
      view_.SetText(TradeText::kExitButton, "退出", TextColor::kNormal);
      // Once the query is accepted, onBrokerNotice sets the system notice page when the answer
      // comes. If the query cannot be sent, the login goes on as if there were no notice.
      if (dll.QueryBrokerNotice() == 0) {
        status("正在查询系统通知...");
        setPage(tradepage::kLogin);
        view_.SetText(TradeText::kNotice, "", TextColor::kNormal);
        return;
      }
      setPage(tradepage::kSystemNotice);
      ConfirmPressed();
      return;
    }
    case tradepage::kSystemNotice: {
      view_.SetText(TradeText::kNotice, "", TextColor::kNormal);
      // A statement is fetched only when the first flag is set, the second is 0 and no re-login
      // runs. Otherwise a confirmation without error is posted to this handler itself, so
      // onSettlementConfirm goes on to the contract list by the same path as after a real
      // confirmation.
      if (model_.reloginMark || model_.loginFlag1 == 0 || model_.loginFlag2 != 0) {
        postSelf(teSettlementConfirm, false);
        return;
      }
      const int result = dll.QuerySettlementInfo("", 1, 1);
      if (result != 0) {
        failLogin(Format("查询结算单失败 (%lld) ", result));
        return;
      }
      // Noted only after the query was accepted, because onSettlementInfo takes one noted query
      // for each answer. The default asker marks it as not belonging to a report.
      NoteStatementQuery({});
      status("正在查询结算单...");
      // onSettlementInfo recognises the login's statement by this page.
      setPage(tradepage::kLogin);
      return;
    }
    case tradepage::kStatement: {
      view_.SetText(TradeText::kNotice, "", TextColor::kNormal);
      // The reply arrives in onSettlementConfirm, which then asks for the contracts.
      const int result = dll.SettlementInfoConfirm();
      if (result != 0) {
        failLogin(Format("确认结算单失败 (%lld) ", result));
        return;
      }
      status("确认结算单...");
      setPage(tradepage::kLogin);
      return;
    }
    default:
      return;
  }
}

// The same button refuses the broker's terms, so a refusal ends the session too.
void TradeEventHandler::ExitPressed() {
  LogOut();
  frame_.SetTradePanelState(0);
}

// Completes the login: from here on the page counts as logged in, the automation is on and the
// opening orders go out. The re-login mark has done its work and is cleared, so that a later login
// by hand shows its notices again.
void TradeEventHandler::CheckListConfirmed() {
  model_.reloginMark = false;
  setPage(tradepage::kLoggedIn);
  frame_.LogAutomationSnapshots();
  // onLoginInfo logs the same three codes with "3|" while the automation is off; "4|" goes with
  // switching it on.
  for (int code : {3008, 3009, 3010}) log_.TradeLog(code, "4|");
  model_.automationActive = true;
  frame_.SendOpeningOrders("");
  view_.ShowPage(model_.page);
  frame_.RefocusTradePanel();
  postContracts();
}

// ---- Connection, statement, contracts, login information ----

void TradeEventHandler::onConnectState(int state) {
  // A refresh that runs keeps its mark: clearing it here let each reconnect
  // start another refresh beside it, and their position lists added up.
  if (model_.page < tradepage::kLoggedIn) {
    // Until the login is complete a change of connection updates neither the state nor the banner,
    // and it starts no refresh.
    model_.refreshMark = false;
    return;
  }
  // Must be worked out before connectionState is overwritten below. A step from -1 to 1 is a
  // reconnect, one from 0 to 1 is not.
  const bool reconnect = model_.connectionState < 0 && state >= 1;
  // The answers of the lists asked for before the drop went with the connection.
  if (state < 0) {
    ForgetOrderQueries(model_);
    model_.positionListsAwaited = 0;
  }
  model_.connectionState = state;
  model_.bannerHeight = state >= 0 ? 10 : 22;
  view_.ShowPage(model_.page);
  if (reconnect) {
    model_.lastManualQueryTick = 0;
    // A refresh still under way is not joined by a second one; the mark just asks for another
    // round.
    if (model_.refreshMark)
      model_.refreshAgain = true;
    else
      RefreshOrders(true);
  }
  // The stored day limits the warning to one a day. A missing entry reads as 0 and so lies before
  // any date. The new day is written before the box opens, so a further drop already finds it.
  if (state == -1) {
    const std::string consign = AccountFile("Consign.ini");
    if (consign.empty()) return;
    const int today = TodayNumber();
    const int last = static_cast<int>(GetPrivateProfileInt("Config", "lndw", 0, consign.c_str()));
    if (last < today) {
      WritePrivateProfileString("Config", "lndw", std::to_string(today).c_str(), consign.c_str());
      Box(kDailyWarning, "警告", MB_ICONWARNING | MB_TOPMOST);
    }
  }
}

// Serves three askers: a report walk over several days, the login and the query page. Who asked is
// taken first, before any return, so that each answer uses up its own query and the next one is
// not matched to the wrong asker.
void TradeEventHandler::onSettlementInfo(bool error, LPARAM lParam) {
  const StatementQuery asked = TakeStatementQuery();
  if (asked.asker == StatementAsker::kReport) {
    const std::string text = lParam != 0 ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
    SettlementReceiver* report = CurrentSettlementReceiver();
    // The walk may have ended or moved on since it asked, so both its existence and its interest
    // in this very query are tested.
    if (report == nullptr || !report->Awaits(asked)) {
      // Asked by a report walk that is over (its dialog may be closed): the
      // statement belongs to no day of any walk now.
      if (!error && lParam != 0) DeleteLibraryTempFile(text);
      freeBuffer(lParam);
    } else if (lParam != 0 && (!error || IsStatementMissingText(text))) {
      // An error whose text says that the statement is missing also lands here: for the walk that
      // is the result of a day, not a failure. The text is a copy, so the buffer can be freed
      // behind the call.
      report->OnSettlementStatement(text);
      freeBuffer(lParam);
    } else {
      // The report dialog shows the failure and gives the buffer back.
      PostMessage(report->SettlementWindow(), UM_SETTLEMENT_INFO, static_cast<WPARAM>(lParam), 0);
    }
    return;
  }
  if (model_.page == tradepage::kLogin) {
    // A failed statement query does not stop the login. After the warning, a posted confirmation
    // takes it on to the contract list.
    if (error || lParam == 0) {
      const std::string text = eventText(error ? lParam : 0, "查询结算单失败，系统内存不足。");
      status(text);
      freeBuffer(lParam);
      // The login goes on without a statement; the trader must know it was not confirmed.
      Box("结算单查询失败，本次登录未确认结算单。\n\n" + text, "提示", MB_ICONWARNING | MB_TOPMOST);
      postSelf(teSettlementConfirm, false);
      return;
    }
    // On this page the next ConfirmPressed sends the confirmation to the server.
    setPage(tradepage::kStatement);
    view_.SetText(TradeText::kNotice, GbkToUtf8(readFileText(reinterpret_cast<const char*>(lParam), true)),
                  TextColor::kNormal);
    freeBuffer(lParam);
    return;
  }
  if (model_.page == tradepage::kQueryPage) {
    if (error || lParam == 0)
      view_.SetText(TradeText::kQueryNote, eventText(error ? lParam : 0, "查询结算单失败，系统内存不足。"),
                    TextColor::kRed);
    else
      view_.SetText(TradeText::kQueryMemo, GbkToUtf8(readFileText(reinterpret_cast<const char*>(lParam), true)),
                    TextColor::kNormal);
  } else if (!error && lParam != 0) {
    // Nobody shows the statement on this page; the library's own file goes.
    DeleteLibraryTempFile(reinterpret_cast<const char*>(lParam));
  }
  freeBuffer(lParam);
}

// Reached by the server's reply to a confirmation and by the events this handler posts to itself
// when there is nothing to confirm. Either way the contract list is fetched next.
void TradeEventHandler::onSettlementConfirm(bool error, LPARAM lParam) {
  if (error) {
    const std::string text = eventText(lParam, "确认结算单失败，系统内存不足。");
    freeBuffer(lParam);
    failLogin(text);
    return;
  }
  freeBuffer(lParam);
  model_.contracts.clear();
  // onContract treats the record that finds a count of 0 as the first and starts the file anew
  // with it, so the count must be reset before the query.
  model_.contractCount = 0;
  model_.contractWriteError = false;
  view_.ContractsChanged();
  const int result = TraderDll().QueryContract();
  if (result != 0) {
    failLogin(Format("查询合约失败 (%lld) ", result));
    return;
  }
  status("更新合约列表...");
  setPage(tradepage::kLogin);
  view_.SetText(TradeText::kNotice, "", TextColor::kNormal);
}

// Called once per contract. A zero lParam without an error is no record but the end of the list.
void TradeEventHandler::onContract(bool error, LPARAM lParam) {
  if (error) {
    const std::string text = eventText(lParam, "查询合约失败，系统内存不足。");
    freeBuffer(lParam);
    failLogin(text);
    return;
  }
  if (lParam == 0) {
    onContractListEnd();
    return;
  }
  const auto* r = reinterpret_cast<const ContractReplyRecord*>(lParam);
  const std::string code = Field(r->InstrumentID);
  std::uint32_t item = 0;
  // A contract that cannot be traded or that the program does not know is passed over and not
  // counted, so the count still matches the records written.
  if (r->Tradable == 0 || !frame_.FindInstrument(code, &item)) {
    freeBuffer(lParam);
    return;
  }
  CContractInfo info{};
  Put(info.InstrumentID, code);
  Put(info.ExchangeID, Field(r->ExchangeID));
  info.VolumeMultiple = r->VolumeMultiple;
  info.PriceTick = r->PriceTick;
  info.Item = item;
  const std::string consign = AccountFile("Consign.ini");
  const std::string product = ProductCodeOf(code);
  // Without an entry for the product the opening volume is 1 and the closing volume 0.
  info.DefaultOpenVolume =
      static_cast<std::int32_t>(GetPrivateProfileInt("DefVol", product.c_str(), 1, consign.c_str()));
  info.DefaultCloseVolume =
      static_cast<std::int32_t>(GetPrivateProfileInt("DefCloseVol", product.c_str(), 0, consign.c_str()));
  // The automatic stop distances in ticks: stop-loss, take-profit, trailing
  // step, for long ([AutoBuyStop]) and short ([AutoSellStop]) positions.
  const char* sections[2] = {"AutoBuyStop", "AutoSellStop"};
  for (int side = 0; side < 2; ++side) {
    // Index 0 holds the long side, index 1 the short side. A product without an entry gets
    // "0,0,0".
    char value[64] = {};
    GetPrivateProfileString(sections[side], product.c_str(), "0,0,0", value, sizeof value, consign.c_str());
    const AutoStopTicks t = ParseAutoStop(value);
    info.StopLossTicks[side] = t.stopLoss;
    info.TakeProfitTicks[side] = t.takeProfit;
    info.TrailTicks[side] = t.trailing;
  }
  // Runs after the profile values are in place, so it works on a filled record.
  frame_.FillContractDefaults(info);
  const bool first = model_.contractCount == 0;
  // Counted even if the write below fails. Of three contracts with one lost write, the file holds
  // 144 bytes where 216 are expected, and onContractListEnd then ends the login instead of using a
  // list with a gap.
  ++model_.contractCount;
  const std::string path = AccountFile("Contract.dat");
  model_.contractWriteError = path.empty() || !AppendContractRecord(path, info, first);
  freeBuffer(lParam);
  status(model_.contractWriteError ? std::string("写入临时文件失败。")
                                   : Format("更新合约列表...%lld", model_.contractCount));
}

// Reads the collected records back, sorts them and publishes them to the model. Then it loads the
// stored orders, shows the order page and starts the first refresh. A count of 0, an unreadable
// file or an empty table ends the login.
void TradeEventHandler::onContractListEnd() {
  if (model_.contractCount == 0) {
    failLogin("没有可以交易的合约。");
    return;
  }
  std::vector<CContractInfo> table;
  switch (ReadContractFile(AccountFile("Contract.dat"), model_.contractCount, table)) {
    case ContractFileResult::kOk:
      break;
    case ContractFileResult::kWrongLength:
      failLogin("写入临时文件失败。");
      return;
    case ContractFileResult::kCannotOpen:
    case ContractFileResult::kShortRead:
      failLogin("读取临时文件失败。");
      return;
  }
  if (table.empty()) {
    // Every record lacked a code: nothing here can be traded.
    failLogin("没有可以交易的合约。");
    return;
  }
  SortContractTable(table);
  model_.contracts = std::move(table);
  // Short names and products are brought up to date before ContractsChanged, so the view does not
  // see new contracts beside old lists.
  LoadShortContractNames(AccountFile("Consign.ini"), model_.shortNames);
  BuildProductList(
      model_.contracts, [this](std::uint32_t item) { return frame_.InstrumentName(item); }, model_.products);
  view_.ContractsChanged();
  char day[kTradeDateSize] = {};
  TraderDll().GetTradeDate(day, sizeof day);
  // Must be set before the condition orders are loaded, which takes the trading day.
  model_.tradingDay = day;
  frame_.LoadOpeningOrders();
  frame_.LoadConditionOrders(model_.tradingDay);
  setPage(tradepage::kOrders);
  RefreshOrders(false);
}

// Starts a file afresh when its stored date differs from the day in the first eight characters:
// with "20240304" stored and "20240305" given it is deleted and recreated with just the new date.
// A missing file reads as an empty date and is created the same way. With the same date the file
// stays untouched, so a second login on that day keeps its entries.
void TradeEventHandler::resetDayFiles(const char* day) {
  for (const char* file : {"ordrtime.ini", "scriptorder.ini"}) {
    const std::string path = AccountFile(file);
    if (path.empty()) continue;
    char stored[16] = {};
    GetPrivateProfileString("General", "Date", "", stored, sizeof stored, path.c_str());
    if (std::strncmp(stored, day, 8) != 0) {
      std::remove(path.c_str());
      WritePrivateProfileString("General", "Date", day, path.c_str());
    }
  }
}

// The broker moved on to a new trading day under a session that stayed
// logged in: the new day's events go to its own log file (the old logs purged
// as at a login on that day), its insert times and task notes start afresh,
// and the automatic orders valid for the old day only end.
void TradeEventHandler::moveToTradingDay() {
  // tradingDay must already hold the new day, since the steps below take it from the model.
  const int dayNumber = std::atoi(model_.tradingDay.c_str());
  PurgeOldEventLogs(paths_.dataPrefix, model_.investorId, dayNumber);
  log_.MoveToTradingDay(paths_.dataPrefix, model_.investorId, dayNumber);
  resetDayFiles(model_.tradingDay.c_str());
  frame_.TradingDayMoved(model_.tradingDay);
}

void TradeEventHandler::startSupportClient(const std::string& investorId) {
  // "-HIDE-<id>" as one argument, as the main window starts the client; only
  // a plain id goes into it.
  if (investorId.empty()) return;
  // The cast matters: isalnum is undefined for negative values, which bytes from 0x80 up give
  // where char is signed.
  for (char c : investorId) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return;
  }
  if (auto* shell = platform::CurrentShellHost())
    shell->StartProcess(paths_.supportClient, {"-HIDE-" + investorId, "2"}, paths_.supportFolder);
}

// Sets up everything that depends on who logged in and for which trading day: the account folder,
// the investor's texts, the event log and the day's files. Then it shows the login notice. The id
// and day have to be in the model first, because the account's paths and the log are built from
// them.
void TradeEventHandler::onLoginInfo(bool error, LPARAM lParam) {
  auto& dll = TraderDll();
  if (error || lParam == 0) {
    const std::string text = eventText(error ? lParam : 0, "查询投资者信息失败。");
    freeBuffer(lParam);
    failLogin(text);
    return;
  }
  const auto* record = reinterpret_cast<const TradeLoginRecord*>(lParam);
  char name[kInvestorTextSize] = {}, id[kInvestorTextSize] = {};
  // The null password buffer of size 0 leaves the password out; just name and id are wanted here.
  dll.GetInvestor(name, sizeof name, id, sizeof id, nullptr, 0);
  model_.investorName = name;
  model_.investorId = id;
  // An empty file name yields the account's folder itself. It is created before the files that go
  // into it, and an id that is no valid folder name gives an empty path and no folder.
  const std::string folder = AccountFilePath(paths_.dataPrefix, model_.investorId, "");
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  startSupportClient(model_.investorId);
  view_.SetText(TradeText::kInvestorName, GbkToUtf8(name), TextColor::kNormal);
  view_.SetText(TradeText::kInvestorId, GbkToUtf8(id), TextColor::kNormal);
  const std::string shortcuts = AccountFile("OptionShortcut.dat");
  if (!shortcuts.empty()) LoadOptionShortcuts(shortcuts, model_.optionShortcuts);
  frame_.SetTitle("卡洛星盘 " + GbkToUtf8(name));

  char day[kTradeDateSize] = {};
  dll.GetTradeDate(day, sizeof day);
  model_.tradingDay = day;
  const int dayNumber = std::atoi(day);
  PurgeOldEventLogs(paths_.dataPrefix, model_.investorId, dayNumber);
  if (!log_.OpenTradeLog(paths_.dataPrefix, model_.investorId, dayNumber)) {
    freeBuffer(lParam);
    return;
  }
  log_.TradeLog(3072, frame_.QuoteConnected() ? "1|1|" : "1|0|");
  log_.LogDiskSpace(paths_.dataPrefix);

  resetDayFiles(day);
  // Asked at most once per trading day and account, and not at all when the setting is 0 or the
  // library lacks the function. The day is stored before the query, so a failed query is not
  // repeated that day.
  if (dll.QueryCFMMC != nullptr &&
      GetPrivateProfileInt("UI", "CFMMC", 1, (paths_.cfgFolder + "Consign.ini").c_str()) != 0) {
    const std::string consign = AccountFile("consign.ini");
    char last[16] = {};
    GetPrivateProfileString("Config", "LASTCFMMC", "", last, sizeof last, consign.c_str());
    if (std::strcmp(last, day) != 0) {
      WritePrivateProfileString("Config", "LASTCFMMC", day, consign.c_str());
      dll.QueryCFMMC();
    }
  }
  log_.LogProgramVersion(frame_.BuildNumber());
  // Stays off until CheckListConfirmed, so automatic orders wait for the whole login.
  model_.automationActive = false;
  for (int code : {3008, 3009, 3010}) log_.TradeLog(code, "3|");
  frame_.SetTradePanelState(1);

  setPage(tradepage::kLoginNotice);
  // The flags are digit characters: '1' - '0' gives 1. ConfirmPressed reads them later to decide
  // on the statement, so they are kept in the model beyond the life of the buffer.
  model_.loginFlag1 = record->Flags[0] - '0';
  model_.loginFlag2 = record->Flags[1] - '0';
  view_.SetText(TradeText::kNotice, GbkToUtf8(readFileText(Field(record->NoticeFile), true)), TextColor::kNormal);
  freeBuffer(lParam);
  const bool noConfirmation = !(model_.loginFlag1 != 0 && model_.loginFlag2 == 0);
  // The page is already the login notice, so this call passes it on the user's behalf. With flags
  // 1 and 0 a statement has to be confirmed, and outside a re-login the notice then waits for the
  // button.
  if (model_.reloginMark || (dll.GetShortNameOfTradeSystem(nullptr, 0) == 0 && noConfirmation)) ConfirmPressed();
}
