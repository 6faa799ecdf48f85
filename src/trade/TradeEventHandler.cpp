#include "trade/TradeEventHandler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <unordered_map>

#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/profile/Profile.h"
#include "platform/security/SecretWipe.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "trade/SettlementReceiver.h"
#include "trade/TradeContracts.h"
#include "trade/TradeFiles.h"
#include "trade/TraderDll.h"

namespace {

using platform::GBK;
using platform::GbkToUtf8;

template <std::size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

template <std::size_t N>
void Put(char (&field)[N], std::string_view text) {
  CopyFieldText(field, N, text.data(), text.size());
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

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

const char* const kDailyWarning =
    "与交易服务器的网络连接已断开，正在重新连接。网络断开期间，止损止盈、条件单等功能将不可用。  \n\n"
    "要提高网络的可靠性，登录交易时应选择与您网络类型对应的交易站点，即电信用户登录电信站点、\n"
    "联通用户登录联通站点。交易期间，请勿运行占用网络带宽大的程序。\n\n本信息每日仅提示一次。";
const char* const kCloseHint =
    "\r\n\r\n\r\n解决方法：\r\n1. 如持仓数量显示不正确，请在持仓列表中点击鼠标右键，选择“刷新”；\r\n"
    "2. 对于上海期货交易所合约，今仓请使用“平今”，昨仓请使用“平仓”；\r\n"
    "3. 登录交易时，电信用户请选择电信站点，联通用户请选择联通站点。";
const char* const kTradesMemoryText = "内存不足，部分成交未能保存，程序可能无法正常运行。";

int TodayNumber() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return st.wYear * 10000 + st.wMonth * 100 + st.wDay;
}

// The copy of order fields that keeps a book entry and a pushed record in step.
void CopyOrderFields(CKaloOrderField& d, const CKaloOrderField& s) {
  std::memcpy(d.OrderRef, s.OrderRef, sizeof d.OrderRef);
  std::memcpy(d.OrderSysID, s.OrderSysID, sizeof d.OrderSysID);
  std::memcpy(d.InstrumentID, s.InstrumentID, sizeof d.InstrumentID);
  d.Direction = s.Direction;
  d.OffsetFlag = s.OffsetFlag;
  d.HedgeFlag = s.HedgeFlag;
  d.Volume = s.Volume;
  d.SubStatus = s.SubStatus;
  d.Status = s.Status;
  d.EnteredTick = s.EnteredTick;
  d.TradedVolume = s.TradedVolume;
  d.Carried168 = s.Carried168;
  std::memcpy(d.Carried16, s.Carried16, sizeof d.Carried16);
  std::memcpy(d.Carried24, s.Carried24, sizeof d.Carried24);
  if (s.Price > 0 || (s.Price == 0 && s.PriceKind == tradecode::kMarketPrice)) {
    d.Price = s.Price;
    d.PriceKind = s.PriceKind;
  }
  if (s.ExchangeID[0]) std::memcpy(d.ExchangeID, s.ExchangeID, sizeof d.ExchangeID);
  if (s.Text190[0]) std::memcpy(d.Text190, s.Text190, sizeof d.Text190);
  if (s.InsertTime[0]) std::memcpy(d.InsertTime, s.InsertTime, sizeof d.InsertTime);
  if (s.SecondTime[0]) std::memcpy(d.SecondTime, s.SecondTime, sizeof d.SecondTime);
  if (s.Note[0]) std::memcpy(d.Note, s.Note, sizeof d.Note);
  d.OpenAfterFill = 0;
}

}  // namespace

std::string DirectionText(char direction) {
  switch (tradecode::DirectionOf(direction)) {
    case tradecode::kBuy:
      return "买　";
    case tradecode::kSell:
      return "　卖";
    default:
      return {};
  }
}

std::string OffsetText(char offset) {
  switch (offset) {
    case tradecode::kOpen:
      return "开　";
    case tradecode::kClose:
      return "　平";
    case tradecode::kForceClose:
      return "强平";
    case tradecode::kCloseToday:
      return "平今";
    case tradecode::kCloseYesterday:
      return "平昨";
    default:
      return {};
  }
}

std::string HedgeShortName(char hedge) {
  switch (hedge) {
    case tradecode::kSpeculation:
      return "投机";
    case tradecode::kArbitrage:
      return "套利";
    case tradecode::kHedge:
      return "套保";
    default:
      return {};
  }
}

std::string PriceText(double price) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", price);
  std::string text = buffer;
  // Trailing zeros say nothing about the price.
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

NightTradeOrder CurrentNightTradeOrder() {
  const UtilSettings& settings = Settings();
  return {settings.resortTrade != 0, settings.beginMinute};
}

namespace {

// The sort key of a trade time: night times get their first digit lowered
// by 3 ("21:05:00" -> "/1:05:00"), which puts them before "00:..".
std::string TradeTimeKey(const char (&time)[9], const NightTradeOrder& night) {
  std::string key(time, strnlen(time, sizeof time));
  if (night.resort && MinuteOfDayOfText(key.c_str()) >= night.beginMinute) ShiftFirstDigit(key, -3);
  return key;
}

long long TradeIdValue(const char (&id)[21]) {
  return std::strtoll(std::string(id, strnlen(id, sizeof id)).c_str(), nullptr, 10);
}

}  // namespace

bool CompareTradeTimes(const Trade_Lite& a, const Trade_Lite& b, const NightTradeOrder& night) {
  const int order = TradeTimeKey(a.TradeTime, night).compare(TradeTimeKey(b.TradeTime, night));
  if (order != 0) return order < 0;
  return TradeIdValue(a.TradeID) < TradeIdValue(b.TradeID);
}

bool OrderRefLess(const CKaloOrderField& a, const CKaloOrderField& b) {
  return std::strtoll(Field(a.OrderRef).c_str(), nullptr, 10) < std::strtoll(Field(b.OrderRef).c_str(), nullptr, 10);
}

void NoteOrderAccepted(TradeSessionModel& model, std::string_view ref) {
  std::string key = StripBlanks(ref);
  if (!key.empty()) model.awaitingReply.push_back(std::move(key));
}

void TakeOrderReply(TradeSessionModel& model, std::string_view ref) {
  const std::string key = StripBlanks(ref);
  auto& queue = model.awaitingReply;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (EqualsNoCase(*it, key)) {
      queue.erase(it);
      return;
    }
  }
}

TradeEventHandler::TradeEventHandler(TradeFrame& frame, TradeView& view, TradeSessionPaths paths)
    : frame_(frame), view_(view), paths_(std::move(paths)) {}

std::string TradeEventHandler::AccountFile(const char* name) const {
  return AccountFilePath(paths_.dataPrefix, model_.investorId, name);
}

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

std::string TradeEventHandler::eventText(LPARAM lParam, const char* fixedUtf8) const {
  if (lParam == 0) return fixedUtf8;
  return GbkToUtf8(reinterpret_cast<const char*>(lParam));
}

void TradeEventHandler::failLogin(const std::string& utf8) {
  LogOut();
  frame_.SetTradePanelState(0);
  status(utf8);
}

void TradeEventHandler::postSelf(int event, bool error) {
  PostMessage(frame_.Window(), kUmTradeEvent, MakeTradeEventWParam(event, error), 0);
}

void TradeEventHandler::postContracts() { PostMessage(frame_.Window(), kUmTradeContracts, 0, 0); }

std::string TradeEventHandler::readFileText(const std::string& path, bool remove) const {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) text.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (remove) std::remove(path.c_str());
  return text;
}

LRESULT TradeEventHandler::OnTradeEvent(WPARAM wParam, LPARAM lParam) {
  if (!TraderDllBound()) return 0;
  const int event = static_cast<int>(wParam & 0xFFFF);
  const int high = static_cast<int>((wParam >> 16) & 0xFFFF);
  const bool error = high != 0;
  switch (event) {
    case teConnectState:
      onConnectState(static_cast<int>(lParam));
      break;
    case teServerIndex:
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

// ---- Login button, confirm and exit buttons, log-out ----

int TradeEventHandler::Login(int server, const std::string& account, const std::string& password,
                             const std::string& code) {
  auto& dll = TraderDll();
  if (dll.TradeInitialize == nullptr) {
    model_.reloginMark = false;
    status("登录失败，请重新安装本软件。");
    return -1;
  }
  model_.server = server;
  ForgetStatementQueries();
  const std::string consign = paths_.dataPrefix + "Consign.ini";
  const int result = dll.TradeInitialize(static_cast<TradeHwnd>(frame_.Window()), kUmTradeEvent, server,
                                         account.c_str(), password.c_str(), code.c_str(), consign.c_str());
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

void TradeEventHandler::LogOut() {
  if (TraderDll().TradeFinalize != nullptr) TraderDll().TradeFinalize();
  log_.CloseTradeLog();
  model_.awaitingReply.clear();
  model_.reloginMark = false;
  model_.automationActive = false;
  model_.refreshMark = false;
  model_.page = tradepage::kLogin;
  view_.SetText(TradeText::kConfirmButton, "确认", TextColor::kNormal);
  view_.SetText(TradeText::kExitButton, "退出", TextColor::kNormal);
  view_.ShowPage(model_.page);
}

void TradeEventHandler::ConfirmPressed() {
  auto& dll = TraderDll();
  switch (model_.page) {
    case tradepage::kLoginNotice: {
      const std::string terms =
          model_.reloginMark ? std::string() : readFileText(paths_.cfgFolder + "brokernote.txt", false);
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
      if (model_.reloginMark || model_.loginFlag1 == 0 || model_.loginFlag2 != 0) {
        postSelf(teSettlementConfirm, false);
        return;
      }
      const int result = dll.QuerySettlementInfo("", 1, 1);
      if (result != 0) {
        failLogin(Format("查询结算单失败 (%lld) ", result));
        return;
      }
      NoteStatementQuery({});
      status("正在查询结算单...");
      setPage(tradepage::kLogin);
      return;
    }
    case tradepage::kStatement: {
      view_.SetText(TradeText::kNotice, "", TextColor::kNormal);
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

void TradeEventHandler::ExitPressed() {
  LogOut();
  frame_.SetTradePanelState(0);
}

void TradeEventHandler::continueAfterNotice() { ConfirmPressed(); }

void TradeEventHandler::CheckListConfirmed() {
  model_.reloginMark = false;
  setPage(tradepage::kLoggedIn);
  frame_.LogAutomationSnapshots();
  for (int code : {3008, 3009, 3010}) log_.TradeLog(code, "4|");
  model_.automationActive = true;
  frame_.SendOpeningOrders("");
  view_.ShowPage(model_.page);
  frame_.RefocusTradePanel();
  postContracts();
}

// ---- Connection, statement, contracts, login information, funds ----

void TradeEventHandler::onConnectState(int state) {
  // A refresh that runs keeps its mark: clearing it here let each reconnect
  // start another refresh beside it, and their position lists added up.
  if (model_.page < tradepage::kLoggedIn) {
    model_.refreshMark = false;
    return;
  }
  const bool reconnect = model_.connectionState < 0 && state >= 1;
  model_.connectionState = state;
  model_.bannerHeight = state >= 0 ? 10 : 22;
  view_.ShowPage(model_.page);
  if (reconnect) {
    model_.lastManualQueryTick = 0;
    if (model_.refreshMark)
      model_.refreshAgain = true;
    else
      RefreshOrders(true);
  }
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

void TradeEventHandler::onSettlementInfo(bool error, LPARAM lParam) {
  const StatementQuery asked = TakeStatementQuery();
  if (asked.asker == StatementAsker::kReport) {
    const std::string text = lParam != 0 ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
    SettlementReceiver* report = CurrentSettlementReceiver();
    if (report == nullptr || !report->Awaits(asked)) {
      // Asked by a report walk that is over (its dialog may be closed): the
      // statement belongs to no day of any walk now.
      if (!error && lParam != 0) DeleteLibraryTempFile(text);
      freeBuffer(lParam);
    } else if (lParam != 0 && (!error || IsStatementMissingText(text))) {
      report->OnSettlementStatement(text);
      freeBuffer(lParam);
    } else {
      // The report dialog shows the failure and gives the buffer back.
      PostMessage(report->SettlementWindow(), UM_SETTLEMENT_INFO, static_cast<WPARAM>(lParam), 0);
    }
    return;
  }
  if (model_.page == tradepage::kLogin) {
    if (error || lParam == 0) {
      const std::string text = eventText(error ? lParam : 0, "查询结算单失败，系统内存不足。");
      status(text);
      freeBuffer(lParam);
      // The login goes on without a statement; the trader must know it was not confirmed.
      Box("结算单查询失败，本次登录未确认结算单。\n\n" + text, "提示", MB_ICONWARNING | MB_TOPMOST);
      postSelf(teSettlementConfirm, false);
      return;
    }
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

void TradeEventHandler::onSettlementConfirm(bool error, LPARAM lParam) {
  if (error) {
    const std::string text = eventText(lParam, "确认结算单失败，系统内存不足。");
    freeBuffer(lParam);
    failLogin(text);
    return;
  }
  freeBuffer(lParam);
  model_.contracts.clear();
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

void TradeEventHandler::onOrderInsertError(bool error, LPARAM lParam) {
  if (!error) {
    freeBuffer(lParam);
    return;
  }
  if (lParam != 0) {
    // The order's reference, then the text.
    const char* record = reinterpret_cast<const char*>(lParam);
    const std::string ref = StripBlanks(std::string_view(record, strnlen(record, kOrderRefusalTextOffset)));
    std::string text = record + kOrderRefusalTextOffset;
    const auto cut = text.find("Server message:");
    if (cut != std::string::npos) text.resize(cut);
    log_.TradeLogPair(3012, "1||", text);
    // The refusal names its order: when automatic work placed it, that work
    // reports it (no box). A refusal that names none is blamed on no order.
    if (!ref.empty()) TakeOrderReply(model_, ref);
    if (!ref.empty() && frame_.OnOrderRefused(ref, text)) {
      freeBuffer(lParam);
      return;
    }
    std::string shown = GbkToUtf8(text);
    for (const char* hint : {"过平仓", "超过可平仓数量", "超过可平今数量", "大于可平仓数量", "超过可平数量"}) {
      if (shown.find(hint) != std::string::npos) {
        shown += kCloseHint;
        break;
      }
    }
    freeBuffer(lParam);
    Box(shown, "错误", MB_ICONWARNING | MB_TOPMOST);
  } else {
    Box("系统内存不足。", "错误", MB_ICONERROR);
  }
  frame_.RefocusTradePanel();
}

void TradeEventHandler::onOrderActionError(bool error, LPARAM lParam) {
  if (!error) {
    freeBuffer(lParam);
    return;
  }
  const char* record = reinterpret_cast<const char*>(lParam);
  if (record != nullptr && frame_.OnTaskCancelError(record)) {
    freeBuffer(lParam);
    return;
  }
  if (record != nullptr) {
    const std::string ref(record, strnlen(record, kCancelErrorTextOffset));
    log_.TradeLogPair(3014, "1|", ref.size() > 4 ? ref.substr(4) : std::string());
    const std::string text = GbkToUtf8(record + kCancelErrorTextOffset);
    freeBuffer(lParam);
    Box(text, "错误", MB_ICONERROR | MB_TOPMOST);
  } else {
    log_.TradeLogPair(3014, "1|", GBK("系统内存不足"));
    Box("撤单出错，系统内存不足。", "错误", MB_ICONERROR | MB_TOPMOST);
  }
  frame_.RefocusTradePanel();
}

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
  info.DefaultOpenVolume =
      static_cast<std::int32_t>(GetPrivateProfileInt("DefVol", product.c_str(), 1, consign.c_str()));
  info.DefaultCloseVolume =
      static_cast<std::int32_t>(GetPrivateProfileInt("DefCloseVol", product.c_str(), 0, consign.c_str()));
  // The automatic stop distances in ticks: stop-loss, take-profit, trailing
  // step, for long ([AutoBuyStop]) and short ([AutoSellStop]) positions.
  const char* sections[2] = {"AutoBuyStop", "AutoSellStop"};
  for (int side = 0; side < 2; ++side) {
    char value[64] = {};
    GetPrivateProfileString(sections[side], product.c_str(), "0,0,0", value, sizeof value, consign.c_str());
    const AutoStopTicks t = ParseAutoStop(value);
    info.StopLossTicks[side] = t.stopLoss;
    info.TakeProfitTicks[side] = t.takeProfit;
    info.TrailTicks[side] = t.trailing;
  }
  frame_.FillContractDefaults(info);
  const bool first = model_.contractCount == 0;
  ++model_.contractCount;
  const std::string path = AccountFile("Contract.dat");
  model_.contractWriteError = path.empty() || !AppendContractRecord(path, info, first);
  freeBuffer(lParam);
  status(model_.contractWriteError ? std::string("写入临时文件失败。")
                                   : Format("更新合约列表...%lld", model_.contractCount));
}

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
  LoadShortContractNames(AccountFile("Consign.ini"), model_.shortNames);
  BuildProductList(
      model_.contracts, [this](std::uint32_t item) { return frame_.InstrumentName(item); }, model_.products);
  view_.ContractsChanged();
  char day[kTradeDateSize] = {};
  TraderDll().GetTradeDate(day, sizeof day);
  model_.tradingDay = day;
  frame_.LoadOpeningOrders();
  frame_.LoadConditionOrders(model_.tradingDay);
  setPage(tradepage::kOrders);
  RefreshOrders(false);
}

void TradeEventHandler::startSupportClient(const std::string& investorId) {
  // The id goes to the client as its own argument, and only a plain one.
  if (investorId.empty()) return;
  for (char c : investorId) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return;
  }
  if (auto* shell = platform::CurrentShellHost())
    shell->StartProcess(paths_.supportClient, {"-HIDE-", investorId, "2"}, paths_.supportFolder);
}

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
  dll.GetInvestor(name, sizeof name, id, sizeof id, nullptr, 0);
  model_.investorName = name;
  model_.investorId = id;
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

  // Insert times and task notes live for one trading day.
  for (const char* file : {"ordrtime.ini", "scriptorder.ini"}) {
    const std::string path = AccountFile(file);
    char stored[16] = {};
    GetPrivateProfileString("General", "Date", "", stored, sizeof stored, path.c_str());
    if (std::strncmp(stored, day, 8) != 0) {
      std::remove(path.c_str());
      WritePrivateProfileString("General", "Date", day, path.c_str());
    }
  }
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
  model_.automationActive = false;
  for (int code : {3008, 3009, 3010}) log_.TradeLog(code, "3|");
  frame_.SetTradePanelState(1);

  setPage(tradepage::kLoginNotice);
  model_.loginFlag1 = record->Flags[0] - '0';
  model_.loginFlag2 = record->Flags[1] - '0';
  view_.SetText(TradeText::kNotice, GbkToUtf8(readFileText(Field(record->NoticeFile), true)), TextColor::kNormal);
  freeBuffer(lParam);
  const bool noConfirmation = !(model_.loginFlag1 != 0 && model_.loginFlag2 == 0);
  if (model_.reloginMark || (dll.GetShortNameOfTradeSystem(nullptr, 0) == 0 && noConfirmation)) ConfirmPressed();
}

void TradeEventHandler::onTradingAccount(bool error, LPARAM lParam) {
  if (error || lParam == 0) {
    view_.SetText(TradeText::kQueryNote, eventText(error ? lParam : 0, "查询失败，系统内存不足。"), TextColor::kRed);
    freeBuffer(lParam);
    return;
  }
  const char* name = reinterpret_cast<const char*>(lParam);
  view_.SetText(TradeText::kQueryMemo, GbkToUtf8(readFileText(name, true)), TextColor::kNormal);
  double amounts[2] = {};
  std::memcpy(amounts, name + std::strlen(name) + 1, sizeof amounts);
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

// ---- Orders, trades and positions lists ----

void TradeEventHandler::RefreshOrders(bool manual) {
  if (manual) {
    model_.refreshMark = true;
    model_.refreshAgain = false;
  }
  // The kept opening-trigger orders are the engine's own and stay in the
  // book: a save of Pending.dat or an exchange opening while the list is on
  // its way must still find them. The end of the list loads them again.
  std::erase_if(model_.orders, [](const CKaloOrderField& o) { return o.Status != tradecode::kOpeningTrigger; });
  model_.orderRows.clear();
  view_.OrdersChanged();
  const int result = TraderDll().QueryOrder(model_.page < 11 ? 1 : 0);
  if (result == 0) return;
  const std::string text = Format("查询当日委托失败 (%lld) ", result);
  if (model_.page < 11) return failLogin(text);
  // Nothing will answer: the refresh is over, or the next one is refused for ever.
  model_.refreshMark = false;
  if (model_.page != tradepage::kOrdersPage) {
    Box(text, "提示", MB_ICONERROR);
    frame_.RefocusOrderPanel();
  }
}

void TradeEventHandler::RefreshTrades(bool manual) {
  if (manual) model_.refreshMark = true;
  model_.trades.clear();
  model_.tradeIds.clear();
  model_.tradeRows.clear();
  view_.TradesChanged();
  const int result = TraderDll().QueryTrade(nullptr, nullptr, model_.page < 11 ? 1 : 0);
  if (result == 0) {
    if (model_.page >= 11) view_.SetText(TradeText::kTradesNote, "正在查询当日成交...", TextColor::kBlue);
    return;
  }
  const std::string text = Format("查询当日成交失败 (%lld) ", result);
  if (model_.page < 11) return failLogin(text);
  model_.refreshMark = false;
  view_.SetText(TradeText::kTradesNote, text, TextColor::kRed);
  if (model_.page != tradepage::kTradesPage) {
    Box(text, "错误", MB_ICONERROR);
    frame_.RefocusOrderPanel();
  }
}

void TradeEventHandler::RefreshPositions(bool manual) {
  if (manual) model_.refreshMark = true;
  frame_.ReleaseAllStops();
  const int result = TraderDll().QueryInvestorPosition(model_.page < 11 ? 1 : 0);
  if (result == 0) return;
  const std::string text = Format("查询持仓失败 (%lld) ", result);
  if (model_.page < 11) return failLogin(text);
  model_.refreshMark = false;
  if (model_.page != tradepage::kPositionsPage) {
    Box(text, "提示", MB_ICONERROR);
    frame_.RefocusOrderPanel();
  }
}

void TradeEventHandler::onOrder(bool error, LPARAM lParam) {
  if (error) {
    const std::string text = eventText(lParam, "查询当日委托失败，系统内存不足。");
    freeBuffer(lParam);
    model_.refreshMark = false;
    if (model_.page == tradepage::kOrders) {
      failLogin(text);
    } else if (model_.page != tradepage::kOrdersPage) {
      Box(text, "提示", MB_ICONERROR | MB_TOPMOST);
      frame_.RefocusOrderPanel();
    }
    return;
  }
  if (lParam != 0) {
    CKaloOrderField order;
    std::memcpy(&order, reinterpret_cast<const void*>(lParam), sizeof order);
    if (order.InsertTime[0] == 0) {
      const std::string key = StripBlanks(Field(order.OrderRef));
      char time[9] = {};
      GetPrivateProfileString("Insert", key.c_str(), "", time, sizeof time, AccountFile("ordrtime.ini").c_str());
      Put(order.InsertTime, time);
    }
    // An order pushed while the list arrives is in the book already: the
    // reply merges into it (the newer state wins), so it is never booked twice.
    if (const int e = findOrder(order.OrderRef); e >= 0) {
      CKaloOrderField& book = model_.orders[static_cast<std::size_t>(e)];
      const bool older = order.TradedVolume < book.TradedVolume ||
                         (tradecode::IsFinalStatus(book.Status) && !tradecode::IsFinalStatus(order.Status));
      if (!older) CopyOrderFields(book, order);
      freeBuffer(lParam);
      return;
    }
    try {
      model_.orders.push_back(order);
    } catch (const std::bad_alloc&) {
      model_.ordersMemoryMark = true;
      if (model_.page == tradepage::kOrders) status("内存不足，部分委托未能保存，程序可能无法正常运行。");
      freeBuffer(lParam);
      return;
    }
    if (model_.page == tradepage::kOrders)
      status(Format("正在查询当日委托...%lld", static_cast<long long>(model_.orders.size())));
    freeBuffer(lParam);
    return;
  }
  if (model_.ordersMemoryMark) log_.TradeLog(0, GBK("2|内存不足，部分委托未能保存"));
  std::stable_sort(model_.orders.begin(), model_.orders.end(), OrderRefLess);
  frame_.RecalcFrozenVolumes();
  frame_.LoadOpeningOrders();
  refillOrderList();
  frame_.OrderListRefreshed();
  if (model_.page == tradepage::kOrders) {
    setPage(tradepage::kTrades);
    RefreshTrades(false);
  } else if (model_.refreshMark) {
    RefreshTrades(false);
  }
  postContracts();
}

void TradeEventHandler::normaliseOffset(Trade_Lite& trade) const {
  if (trade.OffsetFlag == tradecode::kCloseToday) {
    const CContractInfo* c = FindContractInfo(model_.contracts, Field(trade.InstrumentID));
    const auto closeToday = TraderDll().ProcessCloseToday;
    if (c != nullptr && closeToday != nullptr && closeToday(c->ExchangeID) == 0) trade.OffsetFlag = tradecode::kClose;
  } else if (trade.OffsetFlag == tradecode::kCloseYesterday || trade.OffsetFlag == tradecode::kForceClose) {
    trade.OffsetFlag = tradecode::kClose;
  }
}

int TradeEventHandler::findOrder(const char* ref) const {
  const std::string wanted(ref, strnlen(ref, sizeof(CKaloOrderField::OrderRef)));
  for (std::size_t i = 0; i < model_.orders.size(); ++i) {
    if (EqualsNoCase(Field(model_.orders[i].OrderRef), wanted)) return static_cast<int>(i);
  }
  return -1;
}

bool TradeEventHandler::bookTrade(const Trade_Lite& trade) {
  // A fill may come both as a notification and as a trade push: book it once.
  // The two reports may pad the id differently.
  const std::string id = StripBlanks(Field(trade.TradeID));
  if (!id.empty() && !model_.tradeIds.insert(Field(trade.InstrumentID) + "|" + id).second) return false;
  model_.trades.push_back(trade);
  return true;
}

void TradeEventHandler::onTrade(bool error, LPARAM lParam) {
  if (error) {
    const std::string text = eventText(lParam, "查询当日成交失败，系统内存不足。");
    freeBuffer(lParam);
    model_.refreshMark = false;
    if (model_.page == tradepage::kTrades) {
      failLogin(text);
      return;
    }
    view_.SetText(TradeText::kTradesNote, text, TextColor::kRed);
    if (model_.page != tradepage::kTradesPage) {
      Box(text, "提示", MB_ICONERROR);
      frame_.RefocusOrderPanel();
    }
    return;
  }
  if (lParam != 0) {
    Trade_Lite trade;
    ConvertTradeRecord(trade, *reinterpret_cast<const TradeReplyRecord*>(lParam));
    if (trade.OrderSysID[0] == 0) {
      const int order = findOrder(trade.OrderRef);
      if (order >= 0) Put(trade.OrderSysID, Field(model_.orders[static_cast<std::size_t>(order)].OrderSysID));
    }
    normaliseOffset(trade);
    try {
      bookTrade(trade);
    } catch (const std::bad_alloc&) {
      model_.tradesMemoryMark = true;
      view_.SetText(TradeText::kTradesNote, kTradesMemoryText, TextColor::kRed);
      if (model_.page == tradepage::kTrades) status(kTradesMemoryText);
      freeBuffer(lParam);
      return;
    }
    if (model_.page == tradepage::kTrades)
      status(Format("正在查询当日成交...%lld", static_cast<long long>(model_.trades.size())));
    freeBuffer(lParam);
    return;
  }
  if (model_.tradesMemoryMark)
    log_.TradeLog(0, GBK("2|内存不足，部分成交未能保存"));
  else
    view_.SetText(TradeText::kTradesNote, "", TextColor::kNormal);
  const NightTradeOrder night = CurrentNightTradeOrder();
  std::stable_sort(model_.trades.begin(), model_.trades.end(),
                   [&night](const Trade_Lite& a, const Trade_Lite& b) { return CompareTradeTimes(a, b, night); });
  refillTradeList();
  if (model_.page == tradepage::kTrades) {
    setPage(tradepage::kPositions);
    status("正在查询持仓...");
    RefreshPositions(false);
  } else if (model_.refreshMark) {
    RefreshPositions(false);
  }
}

void TradeEventHandler::onPosition(bool error, LPARAM lParam) {
  if (error) {
    const std::string text = eventText(lParam, "查询持仓失败，系统内存不足。");
    freeBuffer(lParam);
    model_.refreshMark = false;
    if (model_.page == tradepage::kPositions) {
      failLogin(text);
    } else if (model_.page != tradepage::kPositionsPage) {
      Box(lParam != 0 ? text : text + "  ", "提示", MB_ICONERROR | MB_TOPMOST);
      frame_.RefocusOrderPanel();
    }
    return;
  }
  if (lParam != 0) {
    const auto* r = reinterpret_cast<const PositionReplyRecord*>(lParam);
    if (r->Volume >= 1 && !frame_.AddPosition(*r)) {
      model_.positionsMemoryMark = true;
      if (model_.page == tradepage::kPositions) status("内存不足，部分持仓未能保存，程序可能无法正常运行。");
    }
    freeBuffer(lParam);
    return;
  }
  frame_.ClosePositionList();
  if (model_.positionsMemoryMark) log_.TradeLog(0, GBK("2|内存不足，部分持仓未能保存"));
  if (model_.page == tradepage::kPositions) {
    model_.banks.clear();
    model_.bankItems.clear();
    model_.bankSelected = -1;
    view_.BanksChanged();
    auto query = TraderDll().QueryBank;
    if (query != nullptr && query() == 0)
      status("正在查询转帐银行...");
    else
      postSelf(teBank, true);
  }
  model_.refreshMark = false;
  // A reconnect during this refresh: its lists may predate what the broker
  // holds now, so one more refresh follows, never two at once.
  if (model_.refreshAgain && model_.page >= tradepage::kLoggedIn) RefreshOrders(true);
  postContracts();
}

void TradeEventHandler::refillOrderList() {
  model_.orderRows.clear();
  for (int i = static_cast<int>(model_.orders.size()) - 1; i >= 0; --i) {
    if (!model_.cancellableFilter || IsOrderCancellable(model_.orders[static_cast<std::size_t>(i)]))
      model_.orderRows.push_back(i);
  }
  view_.OrdersChanged();
}

void TradeEventHandler::addTradeRow(int index, bool top) {
  const Trade_Lite& t = model_.trades[static_cast<std::size_t>(index)];
  TradeListRow row;
  row.caption = Field(t.TradeTime);
  row.cells[0] = GbkToUtf8(Field(t.InstrumentID));
  row.cells[1] = DirectionText(t.Direction);
  row.cells[2] = OffsetText(t.OffsetFlag);
  row.cells[3] = PriceText(t.Price);
  row.cells[4] = std::to_string(t.Volume);
  row.cells[5] = HedgeShortName(t.HedgeFlag);
  row.cells[6] = GbkToUtf8(StripBlanks(Field(t.OrderRef)));
  row.tradeIndex = index;
  if (top)
    model_.tradeRows.insert(model_.tradeRows.begin(), std::move(row));
  else
    model_.tradeRows.push_back(std::move(row));
}

namespace {

std::string GroupKey(TradeGrouping grouping, const TradeListRow& row) {
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  if (grouping == TradeGrouping::kByOrder) return lower(row.cells[6]) + "\x1f" + lower(row.cells[0]);
  return row.cells[0] + "\x1f" + row.cells[1] + "\x1f" + row.cells[2] + "\x1f" + row.cells[5];
}

// Adds volume v at price p to a grouped row.
void MergeIntoRow(TradeListRow& row, const Trade_Lite& t) {
  const double n = std::atof(row.cells[4].c_str());
  const double p = std::atof(row.cells[3].c_str());
  const double v = t.Volume;
  row.cells[3] = PriceText((n * p + v * t.Price) / (n + v));
  row.cells[4] = std::to_string(static_cast<long long>(n + v));
  row.caption = std::string(t.TradeTime, strnlen(t.TradeTime, sizeof t.TradeTime));
}

}  // namespace

void TradeEventHandler::refillTradeList() {
  // Newest first, grouped through a key map so that a long book fills in one pass.
  model_.tradeRows.clear();
  std::unordered_map<std::string, std::size_t> rowOf;
  for (std::size_t i = 0; i < model_.trades.size(); ++i) {
    addTradeRow(static_cast<int>(i), false);
    if (model_.grouping == TradeGrouping::kDetail) continue;
    const std::string key = GroupKey(model_.grouping, model_.tradeRows.back());
    const auto [it, added] = rowOf.emplace(key, model_.tradeRows.size() - 1);
    if (!added) {
      model_.tradeRows.pop_back();
      MergeIntoRow(model_.tradeRows[it->second], model_.trades[i]);
    }
  }
  std::reverse(model_.tradeRows.begin(), model_.tradeRows.end());
  view_.TradesChanged();
}

void TradeEventHandler::SetTradeGrouping(TradeGrouping grouping) {
  model_.grouping = grouping;
  refillTradeList();
}

void TradeEventHandler::SetCancellableFilter(bool on) {
  model_.cancellableFilter = on;
  refillOrderList();
}

// ---- Order and trade pushes ----

void TradeEventHandler::onOrderReturn(LPARAM lParam) {
  if (lParam == 0) {
    log_.TradeLog(0, GBK("2|内存不足，部分委托未能保存"));
    return;
  }
  CKaloOrderField r;
  std::memcpy(&r, reinterpret_cast<const void*>(lParam), sizeof r);
  TakeOrderReply(model_, Field(r.OrderRef));
  int e = findOrder(r.OrderRef);
  if (r.Volume != 0) {
    if (e >= 0) {
      const CKaloOrderField& book = model_.orders[static_cast<std::size_t>(e)];
      const bool stale = r.TradedVolume < book.TradedVolume ||
                         (tradecode::IsFinalStatus(book.Status) && !tradecode::IsFinalStatus(r.Status));
      if (stale) CopyOrderFields(r, book);
    }
  } else {
    // A fill notification: the fill becomes a trade, the order takes its new state.
    TradeReplyRecord t{};
    Put(t.InstrumentID, Field(r.InstrumentID));
    Put(t.OrderRef, Field(r.OrderRef));
    Put(t.TradeID, Field(r.Text190));
    Put(t.OrderSysID, Field(r.OrderSysID));
    Put(t.TradeTime, Field(r.InsertTime));
    t.Direction = tradecode::DirectionOf(r.Direction);
    t.OffsetFlag = r.OffsetFlag;
    t.HedgeFlag = r.HedgeFlag;
    t.Price = r.Price;
    t.Volume = r.TradedVolume;
    if (e >= 0) {
      CKaloOrderField& book = model_.orders[static_cast<std::size_t>(e)];
      const int open = book.Volume - book.TradedVolume;
      const int filled = r.OpenAfterFill + r.TradedVolume;
      if (open > filled) {
        book.Status = r.Status;
        book.SubStatus = r.SubStatus;
        std::memcpy(book.Note, r.Note, sizeof book.Note);
        std::memcpy(book.OrderSysID, r.OrderSysID, sizeof book.OrderSysID);
        book.TradedVolume = book.Volume - r.OpenAfterFill;
        book.OpenAfterFill = 0;
      } else if (open == filled) {
        book.Status = r.Status;
        book.SubStatus = r.SubStatus;
        std::memcpy(book.Note, r.Note, sizeof book.Note);
        std::memcpy(book.OrderSysID, r.OrderSysID, sizeof book.OrderSysID);
        book.TradedVolume += r.TradedVolume;
        book.OpenAfterFill = 0;
      }
      CopyOrderFields(r, book);
    }
    OnTradeEvent(MakeTradeEventWParam(teTradeReturn, true), reinterpret_cast<LPARAM>(&t));
  }

  const std::string store = AccountFile("ordrtime.ini");
  const std::string key = StripBlanks(Field(r.OrderRef));
  if (r.InsertTime[0] != 0) {
    if (!key.empty()) WritePrivateProfileString("Insert", key.c_str(), Field(r.InsertTime).c_str(), store.c_str());
  } else {
    char time[9] = {};
    if (!key.empty()) GetPrivateProfileString("Insert", key.c_str(), "", time, sizeof time, store.c_str());
    if (time[0] == 0) {
      SYSTEMTIME st{};
      GetLocalTime(&st);
      std::snprintf(time, sizeof time, "%02u:%02u:%02u", unsigned(st.wHour) % 100, unsigned(st.wMinute) % 100,
                    unsigned(st.wSecond) % 100);
    }
    Put(r.InsertTime, time);
  }

  e = findOrder(r.OrderRef);
  if (e >= 0) {
    CKaloOrderField& book = model_.orders[static_cast<std::size_t>(e)];
    CopyOrderFields(book, r);
    book.EnteredTick = 0;
    r = book;
    frame_.OnTaskOrderStatus(&book);
    // The task runner may have added opening-trigger orders and sorted the
    // book: `book` may point elsewhere now, so the row is found again.
    e = findOrder(r.OrderRef);
    const auto row = std::find(model_.orderRows.begin(), model_.orderRows.end(), e);
    if (row != model_.orderRows.end() && model_.cancellableFilter && !IsOrderCancellable(r))
      model_.orderRows.erase(row);
    view_.OrdersChanged();
  } else if (r.Volume != 0 && r.TradedVolume >= 0) {
    // A fill notice (volume 0) of an order the book lacks books its trade
    // only: it tells nothing of the order's volume, and an order of volume 0
    // in the book would freeze a negative volume. The order's own push follows.
    CKaloOrderField n{};
    CopyOrderFields(n, r);
    if (n.Status == tradecode::kNoTradeQueueing && n.SubStatus == '0') {
      const DWORD tick = GetTickCount();
      n.EnteredTick = tick != 0 ? tick : 1;
    }
    if (r.Price == 0 && r.PriceKind == tradecode::kLimitPrice) n.PriceKind = tradecode::kMarketPrice;
    model_.orders.push_back(n);
    frame_.OnTaskOrderStatus(&model_.orders.back());
    const bool hasOpeningOrders = std::any_of(model_.orders.begin(), model_.orders.end(), [](const CKaloOrderField& o) {
      return o.Status == tradecode::kOpeningTrigger;
    });
    if (hasOpeningOrders) {
      std::stable_sort(model_.orders.begin(), model_.orders.end(), OrderRefLess);
      refillOrderList();
    } else {
      if (!model_.cancellableFilter || IsOrderCancellable(n))
        model_.orderRows.insert(model_.orderRows.begin(), static_cast<int>(model_.orders.size()) - 1);
      view_.OrdersChanged();
    }
  }
  if (e >= 0 || r.TradedVolume >= 0) frame_.RecalcFrozenVolume(r);
  freeBuffer(lParam);
  postContracts();
}

void TradeEventHandler::onTradeReturn(bool error, LPARAM lParam) {
  if (lParam == 0) {
    view_.SetText(TradeText::kTradesNote, kTradesMemoryText, TextColor::kRed);
    log_.TradeLog(0, GBK("2|内存不足，部分成交未能保存"));
    return;
  }
  Trade_Lite t;
  ConvertTradeRecord(t, *reinterpret_cast<const TradeReplyRecord*>(lParam));
  if (t.Volume >= 1) {
    normaliseOffset(t);
    bool booked = false;
    try {
      booked = bookTrade(t);
    } catch (const std::bad_alloc&) {
      view_.SetText(TradeText::kTradesNote, kTradesMemoryText, TextColor::kRed);
      log_.TradeLog(0, GBK("2|内存不足，部分成交未能保存"));
    }
    if (booked) {
      for (auto control :
           {TradeText::kKeyboardVolume, TradeText::kFastVolume, TradeText::kKeyboardFunds, TradeText::kFastFunds})
        view_.SetText(control, "", TextColor::kNormal);
      const std::string sound = frame_.DealSoundFile();
      if (!sound.empty()) {
        if (auto* shell = platform::CurrentShellHost()) shell->PlaySound(sound, SND_ASYNC);
      }
      // A failing list update leaves the list as it was; the positions still see the trade.
      try {
        const int index = static_cast<int>(model_.trades.size()) - 1;
        bool merged = false;
        if (model_.grouping != TradeGrouping::kDetail) {
          addTradeRow(index, true);
          const TradeListRow probe = std::move(model_.tradeRows.front());
          model_.tradeRows.erase(model_.tradeRows.begin());
          const std::string key = GroupKey(model_.grouping, probe);
          for (auto& row : model_.tradeRows) {
            if (GroupKey(model_.grouping, row) == key) {
              MergeIntoRow(row, t);
              merged = true;
              break;
            }
          }
        }
        if (!merged) addTradeRow(index, true);
      } catch (const std::exception&) {
      }
      view_.TradesChanged();
      frame_.ApplyTradeToPositions(t);
    }
  }
  if (!error) freeBuffer(lParam);
  postContracts();
}

// ---- Password, volumes, notices, exchange status, margin centre ----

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
    setPage(tradepage::kSystemNotice);
    if (model_.reloginMark) ConfirmPressed();
    return;
  }
  setPage(tradepage::kSystemNotice);
  ConfirmPressed();
}

void TradeEventHandler::onExchangeStatus(LPARAM lParam) {
  auto& dll = TraderDll();
  if (lParam == 0) {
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
  freeBuffer(lParam);
  frame_.ShowCfmmcForm(info);
  platform::WipeSecret(&info, sizeof info);
}

// ---- Bank-futures transfers ----

std::string TradeEventHandler::bankItem(const CKaloTransferBankField& bank, bool withAccount) const {
  const std::string name = GbkToUtf8(Field(bank.BankName));
  if (!withAccount) return name;
  return name + " " + MaskedAccount(Field(bank.BankAccount));
}

void TradeEventHandler::bankChooserSelectFirst() { model_.bankSelected = model_.bankItems.empty() ? -1 : 0; }

void TradeEventHandler::askBankAccounts(bool showText, bool* pending) {
  *pending = false;
  auto query = TraderDll().QueryBankAccount;
  if (query == nullptr) return;
  for (auto& bank : model_.banks) {
    if (bank.BankAccount[0] != 0) continue;
    if (query(&bank) == 0) {
      Put(bank.BankAccount, "X");
      if (showText) status("正在查询银行帐号...");
      *pending = true;
    }
    return;
  }
}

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
    WritePrivateProfileString("Bank", ("B" + Field(bank.BankID)).c_str(), Field(bank.BankName).c_str(),
                              AccountFile("consign.ini").c_str());
    const int kind = TraderDll().GetShortNameOfTradeSystem(nullptr, 0);
    model_.banks.push_back(bank);
    model_.bankItems.push_back(bankItem(bank, kind == 1 || kind == 2));
    view_.BanksChanged();
    freeBuffer(lParam);
    return;
  }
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
  if (!pending) askWithdrawalFloor();
}

void TradeEventHandler::onBankAccount(bool error, LPARAM lParam) {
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
  bool pending = false;
  askBankAccounts(false, &pending);
  if (pending) return;
  for (std::size_t i = model_.banks.size(); i-- > 0;) {
    if (Field(model_.banks[i].BankAccount) == "X") {
      model_.banks.erase(model_.banks.begin() + static_cast<long>(i));
      model_.bankItems.erase(model_.bankItems.begin() + static_cast<long>(i));
    }
  }
  bankChooserSelectFirst();
  view_.BanksChanged();
  askWithdrawalFloor();
}

void TradeEventHandler::onBankAccountUpdate(LPARAM lParam) {
  if (lParam == 0) return;
  CKaloTransferBankField r;
  std::memcpy(&r, reinterpret_cast<const void*>(lParam), sizeof r);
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
    const std::string text = eventText(error ? lParam : 0, "查银行资金失败，系统内存不足。");
    view_.SetText(TradeText::kBankNotice, text, TextColor::kRed);
    freeBuffer(lParam);
    if (error) Box(text, "错误", MB_ICONERROR);
    return;
  }
  const auto* r = reinterpret_cast<const BankBalanceRecord*>(lParam);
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
  view_.SetText(TradeText::kBankAmount, "", TextColor::kNormal);
  view_.SetText(TradeText::kBankNotice,
                eventText(lParam, toFuture ? "转帐（银行转期货）成功。" : "转帐（期货转银行）成功。"),
                TextColor::kBlue);
  freeBuffer(lParam);
  view_.SetText(TradeText::kBankWithdrawable, "待查", TextColor::kNormal);
  view_.SetText(TradeText::kBankBalance, "待查", TextColor::kNormal);
}

void TradeEventHandler::onWithdrawalFloor(bool error, LPARAM lParam) {
  std::int32_t floor = 0;
  if (!error && lParam != 0) std::memcpy(&floor, reinterpret_cast<const void*>(lParam), sizeof floor);
  model_.withdrawalFloor = floor;
  freeBuffer(lParam);
  if (model_.page >= tradepage::kLoggedIn) return;
  if (model_.reloginMark || !frame_.HasAutoOrders()) {
    CheckListConfirmed();
    return;
  }
  frame_.FillAutoOrderCheckList();
  setPage(tradepage::kCheckList);
}
