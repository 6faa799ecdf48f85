#include "tradeui/TradingSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "net/LoggerDll.h"
#include "net/LoginState.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeBridgeApi.h"
#include "trade/TradeFiles.h"
#include "trade/TradeLink.h"
#include "trade/TraderDll.h"
#include "tradeui/SecretField.h"
#include "tradeui/reports/TTongJiDlg.h"

namespace tradeui {

using platform::GBK;
using platform::GbkToUtf8;

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

constexpr UINT kUmTradeContractsMsg = 2565;
constexpr UINT kUmResubscribe = 2626;

int TodayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

bool IsNumberAbove(const std::string& text, double floor, double* value) {
  double v = 0;
  if (!ParsePlainDecimal(text, &v)) return false;
  if (value) *value = v;
  return v > floor;
}

std::string PlainPriceText(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 8), value + (value >= 0 ? 0.000001 : -0.000001));
  return text;
}

}  // namespace

// ---- The market tables.

bool MarketTables::FindInstrument(const std::string& code, std::uint32_t* item) {
  for (int i = 0; i < TDataIO::GetFuturesMarketCount(); ++i) {
    const int m = TDataIO::GetFuturesMarket(i);
    const STKNAME* found = TDataIO::FindSecurityByShortCode(code.c_str(), m);
    if (found == nullptr && code.size() == 5) {
      // A three-digit month code in its four-digit form.
      const char longer[7] = {code[0], code[1], '1', code[2], code[3], code[4], '\0'};
      found = TDataIO::FindSecurityByShortCode(longer, m);
    }
    if (found != nullptr) {
      *item = STKPTR(found->market, 0, found->codeIndex).Value();
      return true;
    }
  }
  return false;
}

const STKREAL* MarketTables::LiveQuote(std::uint32_t item) {
  const STKPTR p = STKPTR::FromValue(item);
  TMarketData* m = TDataIO::Market(p.market);
  if (m == nullptr || m->Quotes() == nullptr || p.index >= m->Count()) return nullptr;
  return &m->Quotes()[p.index];
}

// The recent trades the live-quote client keeps: what a trigger of two
// quotes or more in a row is confirmed with.
const STKSNAP* MarketTables::QuoteHistory(std::uint32_t item) {
  const STKPTR p = STKPTR::FromValue(item);
  TMarketData* m = TDataIO::Market(p.market);
  if (m == nullptr || m->Snapshots() == nullptr || p.index >= m->Count()) return nullptr;
  return &m->Snapshots()[p.index];
}

std::uint32_t MarketTables::PriceDivisor(std::uint32_t item) {
  const STKPTR p = STKPTR::FromValue(item);
  TMarketData* m = TDataIO::Market(p.market);
  if (m == nullptr || m->Names() == nullptr || p.index >= m->Count()) return 1;
  const std::uint32_t divisor = m->Names()[p.index].priceDivisor;  // a packed field: copied first
  return divisor == 0 ? 1 : divisor;
}

int MarketTables::PriceDecimals(std::uint32_t item) {
  const STKPTR p = STKPTR::FromValue(item);
  TMarketData* m = TDataIO::Market(p.market);
  if (m == nullptr || m->Names() == nullptr || p.index >= m->Count()) return 2;
  return m->Names()[p.index].decimals;
}

std::string MarketTables::InstrumentName(std::uint32_t item) {
  const STKPTR p = STKPTR::FromValue(item);
  TMarketData* m = TDataIO::Market(p.market);
  if (m == nullptr || m->Names() == nullptr || p.index >= m->Count()) return {};
  const STKNAME& n = m->Names()[p.index];
  return Field(n.name, sizeof n.name);
}

std::uint8_t MarketTables::Rights() { return CurrentLogin().rightsArea[0]; }

bool MarketTables::TradingHoursNow() {
  const TMarketData* clock = TDataIO::Market(3);
  return clock == nullptr || clock->IsTradingNow();
}

// ---- The session.

TradingSession::TradingSession(QWidget* parent, HWND window, TradeMarket& market, TradeSessionPaths paths)
    : parent_(parent),
      window_(window),
      market_(market),
      paths_(std::move(paths)),
      view_(new TradePanelView(parent)),
      handler_(*this, *view_, paths_),
      desk_(TradeDeskServices{handler_.Model(), handler_.Log(), *this, *this, *this, *this, ProcessTradeLink(),
                              paths_.dataPrefix}),
      manual_(handler_.Model(), handler_.Log(), desk_.Automation().Opening(), options_, *this, window),
      quickDeal_(new QuickDealBar(parent)) {
  viewAlive_ = view_;
  barAlive_ = quickDeal_;
  view_->hide();
  quickDeal_->hide();
  wireView();
  wireOrderPanels();
  pages_ = std::make_unique<TradePanelPages>(*this, market_, options_, uiMode_);
}

TradingSession::~TradingSession() {
  delete keys_;
  // The widgets call back into the session: they go with it, unless their
  // parent took them first.
  if (barAlive_) delete quickDeal_;
  if (viewAlive_) delete view_;
  secret_.Wipe();
}

bool TradingSession::LibraryBound() const { return TraderDllBound(); }

void TradingSession::Create() {
  // The docked height the user left, from the user-level file.
  dockedHeight_ = tradeui::DockedHeight(
      static_cast<int>(GetPrivateProfileInt("UI", "WndHeight", kMinDockedHeight, UserIni().c_str())));
  SetTradePanelState(0);
}

void TradingSession::wireView() {
  TradePanelView& v = *view_;
  v.onLogin = [this] { LoginClick(); };
  v.onLoginExit = [this] { CloseClick(true); };
  v.onConfirm = [this] { ConfirmClick(); };
  v.onNoticeExit = [this] {
    if (handler_.Model().page == 7) {
      handler_.ExitPressed();
      return;
    }
    CloseClick(true);
  };
  v.onCheckConfirm = [this] { handler_.CheckListConfirmed(); };
  v.onCommand = [this](int command) {
    switch (command) {
      case 0:
        return CloseClick(true);
      case 1:
        return FloatClick(true);
      case 2:
        return ToggleTradingPanel();
      default:
        return LockClick();
    }
  };
  v.onTreeChanging = [this](int index) { return TreeChanging(index); };
  v.onTreeChanged = [this](int index) { ShowTradePage(index); };
  v.onFunctionKey = [this](int f) { return FunctionKey(f); };
  v.connectionSource = [this] { return handler_.Model().connectionState; };
  v.bannerHeightSource = [this] { return !locked_ && handler_.Model().page >= 12 ? handler_.Model().bannerHeight : 0; };
  v.onDockedHeightDragged = [this](int height) { SetDockedHeight(height); };
  // The banner's height follows the connection: the page area follows it.
  v.onPageLaidOut = [this] {
    const int height = DockedHeight();
    if (height == lastDockedTotal_) return;
    lastDockedTotal_ = height;
    market_.PanelChanged();
  };
  // A splitter drag keeps the positions part's share for this login; the
  // layout reads the first part's share, so the split moves again when the
  // positions come first (kept as the stored files expect it).
  v.lists->onSplitterMoved = [this](int positionsSize, int areaSize) {
    (options_.left ? options_.pPercentWidth : options_.pPercent) =
        SplitterProportion(options_.left, positionsSize, areaSize);
    view_->SetListLayout(options_.left, options_.layOut1, options_.layOut2, options_.pPercent, options_.pPercentWidth);
    view_->Panel7Resize();
  };
  v.onCollapse = [this] { CollapseClick(true); };
  v.onDisclaimer = [this] {
    if (onDisclaimer) onDisclaimer();
  };
  // The help page's addresses: the browser first, then the address itself.
  v.onOpenAddress = [this](const std::string& address) {
    if (address.empty()) return;
    if (ShellExecuteA(window_, "open", "IEXPLORE.EXE", address.c_str(), nullptr, SW_SHOWNORMAL) > 32) return;
    if (ShellExecuteA(window_, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32) return;
    ::MessageBox(window_, "无法启动浏览器。  ", "错误", MB_ICONERROR);
    RefocusTradePanel();
  };
  v.refillOrders = [this] { RefillOrderRows(); };
  v.refillTrades = [this] { RefillTradeRows(); };
  wireLists();
  v.onContractsChanged = [this] {
    for (QComboBox* box : std::initializer_list<QComboBox*>{view_->entry->contract, view_->keyboard->contract,
                                                            view_->fast->contract, quickDeal_->contract}) {
      const QString kept = box->currentText();
      box->blockSignals(true);
      box->clear();
      for (const CContractInfo& c : handler_.Model().contracts) box->addItem(Q(Field(c.InstrumentID, 8)));
      box->setCurrentIndex(-1);
      box->setEditText(kept);
      box->blockSignals(false);
    }
  };
}

std::string TradingSession::PerAccountIni() const {
  return AccountFilePath(paths_.dataPrefix, handler_.Model().investorId, "Consign.ini");
}

void TradingSession::loadHelpTexts() {
  // The lines and the two addresses of the help page are the installation's.
  const std::string ini = InstallIni();
  std::vector<std::string> lines;
  char text[256];
  for (int i = 1; i <= 8; ++i) {
    const std::string key = "Line" + std::to_string(i);
    GetPrivateProfileString("Help", key.c_str(), "", text, sizeof text, ini.c_str());
    if (text[0] == '\0') break;
    lines.push_back(GbkToUtf8(text));
  }
  if (lines.empty()) lines = {"卡洛星盘 期货交易终端", "交易服务由您的期货公司提供，行情仅供参考。"};
  GetPrivateProfileString("Help", "Web", "", text, sizeof text, ini.c_str());
  const std::string web = GbkToUtf8(text);
  GetPrivateProfileString("Help", "HelpAddress", "", text, sizeof text, ini.c_str());
  view_->SetHelpTexts(lines, web, GbkToUtf8(text));
}

void TradingSession::setPage(int page) {
  handler_.Model().page = page;
  view_->ShowPage(page);
  updateQuickDeal();
  // The page's instruments may have changed: the subscription follows.
  PostMessage(window_, kUmResubscribe, 0, 0);
}

// ---- Panel states.

void TradingSession::SetTradePanelState(int state) {
  TradePanelView& v = *view_;
  if (state == 0) {
    // A re-login the server asked for keeps a locked panel locked.
    const bool keepLock = locked_ && handler_.Model().reloginMark;
    // Without the logger and the trade library the login page stays as it is.
    if (LoadLoggerDll() != 1 || LoadTraderDll() != 1) return;
    auto& dll = TraderDll();
    handler_.Model().connectionState = 0;
    v.SetConnectionState(0);
    char name[256] = {};
    dll.GetShortNameOfTradeSystem(name, sizeof name);
    tradeSystem_ = name;
    serverCount_ = 0;
    v.servers->clear();
    for (int i = 0, n = dll.GetServerCount(); i < n; ++i) {
      char server[256] = {};
      dll.GetServerName(i, server, sizeof server);
      if (server[0] == '\0') break;
      v.servers->addItem(Q(GbkToUtf8(server)));
      ++serverCount_;
    }
    login_ = LoadLoginPageSettings(InstallIni(), UserIni(), tradeSystem_, serverCount_);
    char advert[256] = {};
    GetPrivateProfileString("UserInfo", "TradeAD", "", advert, sizeof advert,
                            (paths_.cfgFolder + "usersetting.ini").c_str());
    v.disclaimer->setText(Q(advert[0] != '\0' ? GbkToUtf8(advert) : std::string("免责条款")));
    loadHelpTexts();
    if (login_.noSK == 1 && v.securityType->count() == 2) v.securityType->removeItem(1);
    desk_.Automation().Tasks().RemoveAll();
    if (serverCount_ > 0) v.servers->setCurrentRow(login_.server);
    v.account->clear();
    v.password->clear();
    v.code->clear();
    v.keypad->hide();
    v.EnableLoginInputs(true);
    v.securityType->show();
    v.code->show();
    v.loginButton->setText(Q("登录"));
    locked_ = keepLock;
    v.SetLocked(keepLock);
    v.SetText(TradeText::kStatusLine, "电信、联通用户请分别登录电信、联通站点。", TextColor::kBlue);
    v.SetKeypad(ShuffleKeypad(GetTickCount()));
    v.SetDrawnCode(DrawNewCode());
    v.securityType->setCurrentIndex(std::min(login_.secType, v.securityType->count() - 1));
    v.drawnCode->setVisible(v.securityType->currentIndex() == 0);
    v.saveAccount->setChecked(login_.saveAccount);
    if (login_.saveAccount) v.account->setText(Q(GbkToUtf8(login_.account)));
    uiMode_ = login_.uiMode;
    v.uiButtons[uiMode_ == kUiKeyboard ? 1 : uiMode_ == kUiFast ? 2 : 0]->setChecked(true);
    handler_.Model().uiMode = uiMode_;
    v.SetUiMode(uiMode_);
    setPage(0);
    CloseClick(false);
    if (keepLock) showLockPage();
    return;
  }
  // Logged in: the account's options, then the panels emptied for the session.
  const int backend = TraderDll().GetShortNameOfTradeSystem ? TraderDll().GetShortNameOfTradeSystem(nullptr, 0) : 0;
  options_ = LoadTradeOptions(PerAccountIni(), InstallIni(), uiMode_, backend);
  v.SetUiMode(uiMode_);
  v.SetCollapsed(options_.hideTradePanel);
  v.SetListLayout(options_.left, options_.layOut1, options_.layOut2, options_.pPercent, options_.pPercentWidth);
  handler_.Model().contracts.clear();
  grapPriceMode_ =
      static_cast<int>(GetPrivateProfileInt("Option", "GrapPriceMode", 0, (paths_.cfgFolder + "Trading.ini").c_str()));
  throttle_.SetInterval(static_cast<std::uint32_t>(std::max(0, login_.queryIntervalMs)));
  throttle_.Reset();
  resetOrderPanels();
  v.notice->clear();
  v.confirm->setText(Q("确认"));
  v.noticeExit->setText(Q("退出"));
  orderContract_ = kNoOrderContract;
  market_.SetOrderContract(kNoOrderContract);
  desk_.SetServiceRights(market_.Rights());
  applyTaskOptions();
  RefillLists();
}

void TradingSession::applyTaskOptions() {
  OrderTaskOptions task;
  task.priceOffset = options_.priceOffset;
  task.priceOffsetS = options_.priceOffsetS;
  task.timeOut = options_.timeOut;
  task.timeOutS = options_.timeOutS;
  task.reInputOrder = options_.reInputOrder;
  task.reInputOrderS = options_.reInputOrderS;
  task.actionOnLimit = options_.actionOnLimit;
  task.actionOnLimitS = options_.actionOnLimitS;
  desk_.ApplyAccountOptions(PerAccountIni(), task);
}

void TradingSession::optionsChanged() {
  // The dialog stored the keys; the panel takes the new mode and layout, the
  // automation the new task and stop options, and the log the settings line.
  char left[8] = {};
  GetPrivateProfileString("UI", "Left", "0", left, sizeof left, PerAccountIni().c_str());
  options_.left = left[0] == '1';
  options_.layOut1 = static_cast<int>(GetPrivateProfileInt("UI", "LayOut1", options_.layOut1, PerAccountIni().c_str()));
  options_.layOut2 = static_cast<int>(GetPrivateProfileInt("UI", "LayOut2", options_.layOut2, PerAccountIni().c_str()));
  handler_.Model().uiMode = uiMode_;
  view_->SetUiMode(uiMode_);
  view_->SetListLayout(options_.left, options_.layOut1, options_.layOut2, options_.pPercent, options_.pPercentWidth);
  applyTaskOptions();
  handler_.Log().TradeLog(3004, TradeSettingsText(options_));
  view_->Panel7Resize();
}

void TradingSession::LoginClick() {
  TradePanelView& v = *view_;
  TradeSessionModel& m = handler_.Model();
  v.SetText(TradeText::kStatusLine, "", TextColor::kRed);
  LoginForm f;
  f.server = v.servers->currentRow();
  f.account = GBK(v.account->text().toStdString());
  {
    const SecretField typed(v.password), code(v.code);
    f.password = typed.str();
    f.code = code.str();  // a dynamic password is a secret too
  }
  f.locked = locked_;
  f.dynamicPassword = v.securityType->count() > 1 && v.securityType->currentIndex() == 1;
  f.drawn = v.Drawn().digits;
  f.uiMode = v.uiButtons[1]->isChecked() ? 1 : v.uiButtons[2]->isChecked() ? 2 : v.uiButtons[3]->isChecked() ? 3 : 0;
  f.rights = market_.Rights();
  const LoginCheck check = CheckLoginForm(f, secret_);
  if (check.step == LoginStep::kUnlocked) {
    v.SetText(TradeText::kStatusLine, "", TextColor::kBlue);
    v.password->clear();
    locked_ = false;
    v.SetLocked(false);
    setPage(tradepage::kLoggedIn);
    return;
  }
  if (check.step != LoginStep::kGo) {
    v.SetText(TradeText::kStatusLine, check.status, TextColor::kRed);
    if (check.step == LoginStep::kWrongCode) v.SetDrawnCode(DrawNewCode());
    if (!locked_) m.reloginMark = false;
    return;
  }
  // The account names the folder of every per-account file.
  if (!IsSafeNameComponent(f.account)) {
    v.SetText(TradeText::kStatusLine, "客户号含有不能使用的字符。", TextColor::kRed);
    m.reloginMark = false;
    return;
  }
  if (TraderDll().TradeInitialize == nullptr) {
    v.SetText(TradeText::kStatusLine, "登录失败，请重新安装本软件。", TextColor::kRed);
    m.reloginMark = false;
    return;
  }
  if (!handler_.Log().OpenTradeLog(paths_.dataPrefix, f.account, TodayNumber())) {
    m.reloginMark = false;
    return;
  }
  v.EnableLoginInputs(false);
  const std::string user = UserIni();
  const char* section = tradeSystem_.c_str();
  const bool save = v.saveAccount->isChecked();
  WritePrivateProfileString(section, "SaveAccount", save ? "1" : "0", user.c_str());
  WritePrivateProfileString(section, "Account", save ? f.account.c_str() : "", user.c_str());
  WritePrivateProfileString(section, "server", std::to_string(f.server).c_str(), user.c_str());
  WritePrivateProfileString("UI", "SecType", std::to_string(v.securityType->currentIndex()).c_str(), user.c_str());
  static const std::string kNoCode;
  const int result = handler_.Login(f.server, f.account, f.password, f.dynamicPassword ? f.code : kNoCode);
  if (result == 0) {
    // The library has the password: it stays in no field for the session.
    v.password->clear();
    uiMode_ = f.uiMode;
    m.uiMode = uiMode_;
    WritePrivateProfileString("Script", "SimpleUI", EncodeSimpleUI(uiMode_), InstallIni().c_str());
    return;
  }
  v.EnableLoginInputs(true);
  v.password->setFocus();
  m.reloginMark = false;
}

void TradingSession::ConfirmClick() {
  if (handler_.Model().page != kTaskPage) {
    handler_.ConfirmPressed();
    return;
  }
  OrderTasks& tasks = desk_.Automation().Tasks();
  if (!tasks.IsEmpty()) {
    if (::MessageBox(window_, "中止所有的任务吗？  ", "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    tasks.RemoveAll();
    handler_.Log().TradeLog(3015, GBK("0||1|用户中止了所有任务"));
  }
  view_->notice->clear();
  view_->confirm->setText(Q("确认"));
  if (locked_) return;
  const int back = view_->property("returnPage").toInt();
  view_->setProperty("returnPage", 0);
  setPage(back == 12 || back == 15 ? back : 12);
}

void TradingSession::CloseClick(bool sender) {
  TradeSessionModel& m = handler_.Model();
  if (!m.reloginMark && m.page >= 11 && !locked_) {
    if (::MessageBox(window_, "关闭交易系统？  ", "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      if (m.page > 10) RefocusTradePanel();
      return;
    }
  }
  SetTitle("卡洛星盘");
  m.reloginMark = false;
  m.automationActive = false;
  const std::string accountIni = PerAccountIni();
  desk_.Clear();
  handler_.LogOut();
  secret_.Wipe();
  m.contracts.clear();
  m.products.clear();
  resetOrderPanels();
  quickDeal_->hide();
  orderContract_ = kNoOrderContract;
  market_.SetOrderContract(kNoOrderContract);
  if (floating_) FloatClick(false);
  setPage(0);
  if (sender) {
    if (shown_) {
      storeLayoutKeys(accountIni);
      ToggleTradingPanel();
    }
    SetTradePanelState(0);
  }
  PostMessage(window_, kUmTradeContractsMsg, 0, 0);
}

void TradingSession::storeLayoutKeys(const std::string& ini) {
  if (ini.empty() || handler_.Model().investorId.empty()) return;
  WritePrivateProfileString("UI", "PPercent", std::to_string(options_.pPercent).c_str(), ini.c_str());
  WritePrivateProfileString("UI", "PPercentWidth", std::to_string(options_.pPercentWidth).c_str(), ini.c_str());
  WritePrivateProfileString("UI", "OrderTag", std::to_string(options_.orderTag).c_str(), ini.c_str());
  WritePrivateProfileString("UI", "HideTradePanel", view_->Collapsed() ? "1" : "0", ini.c_str());
  storePanelPlace(ini);
}

// Where the panel is, for the next start or the next switch between docked
// and floating: docked its height (in the account's file when there is one,
// and for the next account in the user's), floating its rectangle.
void TradingSession::storePanelPlace(const std::string& ini) {
  if (view_->Docked()) {
    const std::string height = std::to_string(std::max(kMinDockedHeight, dockedHeight_));
    if (!ini.empty()) WritePrivateProfileString("UI", "WndHeight", height.c_str(), ini.c_str());
    WritePrivateProfileString("UI", "WndHeight", height.c_str(), UserIni().c_str());
    return;
  }
  const QRect r = view_->geometry();
  char pos[64];
  std::snprintf(pos, sizeof pos, "%i,%i,%i,%i", r.left(), r.top(), r.width(), r.height());
  if (!ini.empty()) WritePrivateProfileString("UI", "FloatPos", pos, ini.c_str());
}

void TradingSession::FloatClick(bool sender) {
  const std::string ini = PerAccountIni();
  if (floating_) {
    if (sender) {
      floating_ = false;
      if (!ini.empty()) WritePrivateProfileString("Script", "FloatUI", "0", ini.c_str());
    }
    if (view_->Docked()) return;
    storePanelPlace(ini);
    dockedHeight_ = tradeui::DockedHeight(
        ini.empty() ? dockedHeight_
                    : static_cast<int>(GetPrivateProfileInt("UI", "WndHeight", kMinDockedHeight, ini.c_str())));
    view_->SetDocked(true);
    updateQuickDeal();
    market_.PanelChanged();
    return;
  }
  floating_ = true;
  if (!ini.empty()) WritePrivateProfileString("Script", "FloatUI", "1", ini.c_str());
  if (!view_->Docked()) return;
  storePanelPlace(ini);
  char stored[64] = {};
  if (!ini.empty()) GetPrivateProfileString("UI", "FloatPos", "0,0,0,0", stored, sizeof stored, ini.c_str());
  const auto r = CheckFloatPos(ParseFloatPos(stored), parent_->width(), parent_->height());
  view_->SetDocked(false);
  view_->setGeometry(r[0], r[1], r[2], r[3]);
  view_->raise();
  updateQuickDeal();
  market_.PanelChanged();
}

// The lock shows the login page over the session, which goes on behind it:
// the trade library's events keep their logged-in meaning.
void TradingSession::LockClick() {
  locked_ = true;
  view_->SetLocked(true);
  updateQuickDeal();
  showLockPage();
}

void TradingSession::showLockPage() {
  TradePanelView& v = *view_;
  v.SetText(TradeText::kStatusLine, "交易已锁定，请输入交易密码解锁。", TextColor::kRed);
  v.loginButton->setText(Q("解锁"));
  v.loginButton->setEnabled(true);
  v.password->setEnabled(true);
  v.password->clear();
  v.securityType->hide();
  v.code->hide();
  v.drawnCode->hide();
}

bool TradingSession::TreeChanging(int index) {
  if (index == 4 && (market_.Rights() & 0x08) == 0) {
    ::MessageBox(window_, "您没有使用条件单的权限。  ", "警告", MB_ICONWARNING);
    return false;
  }
  // The options dialog and the account report open instead of a page.
  if (index == 6 && pages_->ShowOptionsDialog()) optionsChanged();
  if (index == 9) ShowAccountReport(parent_, DefaultReportSetup(paths_.dataPrefix));
  if (index == 6 || index == 9) {
    RefocusTradePanel();
    return false;
  }
  return true;
}

bool TradingSession::FunctionKey(int f) {
  if (locked_ || handler_.Model().page < 12) return false;
  // F7 keeps the page; the bank and report items have no key.
  if (f == 7) return true;
  const int index = f <= 6 ? f - 1 : f == 8 ? 6 : 7;
  if (index == view_->Geometry().treeIndex) return true;
  if (TreeChanging(index)) ShowTradePage(index);
  return true;
}

void TradingSession::ShowTradePage(int index) {
  switch (index) {
    case 0:
      return setPage(12);
    case 1:
      return setPage(13);
    case 2:
      return setPage(14);
    case 3:
      return setPage(15);
    case 4:
      return setPage(22);
    case 5:
      return setPage(16);
    case 7:
      return setPage(19);
    case 8:
      return setPage(17);
    default:
      return;
  }
}

void TradingSession::ToggleTradingPanel() {
  shown_ = !shown_;
  if (!shown_ && handler_.Model().page >= 12) storeLayoutKeys(PerAccountIni());
  view_->setVisible(shown_);
  if (shown_) {
    view_->raise();
    view_->Panel7Resize();
  }
  market_.PanelChanged();
}

void TradingSession::StoreLayoutAtExit(const std::string& investor) {
  if (!shown_ || investor.empty()) return;
  storeLayoutKeys(AccountFilePath(paths_.dataPrefix, investor, "Consign.ini"));
}

void TradingSession::OpenTradePanel() {
  if (!shown_) ToggleTradingPanel();
}

void TradingSession::SetDockedHeight(int height) {
  if (!view_->Docked()) return;
  // At least the order panels' height; at most what leaves the pages above
  // a strip of their own.
  constexpr int kPagesLeft = 30;
  const int banner = view_->bannerHeightSource ? view_->bannerHeightSource() : 0;
  if (area_.height() > 0) height = std::min(height, area_.height() - banner - kPagesLeft);
  height = std::max(kMinDockedHeight, height);
  if (height == dockedHeight_) return;
  dockedHeight_ = height;
  if (area_.height() > 0) PlaceInFrame(area_.x(), area_.y(), area_.width(), area_.height());
  market_.PanelChanged();
}

int TradingSession::DockedHeight() const {
  if (!shown_ || !view_->Docked()) return 0;
  return dockedHeight_ + (view_->bannerHeightSource ? view_->bannerHeightSource() : 0);
}

void TradingSession::PlaceInFrame(int left, int top, int width, int height) {
  area_ = QRect(left, top, width, height);
  if (quickDeal_->isVisible()) {
    quickDeal_->setGeometry(left, top, width, QuickDealBar::kHeight);
    quickDeal_->raise();
  }
  if (!shown_) return;
  if (view_->Docked()) {
    view_->setGeometry(left, top + height - dockedHeight_, width, dockedHeight_);
  }
  view_->raise();
}

void TradingSession::SetTitle(const std::string& utf8) {
  view_->SetTitle(utf8);
  market_.SetTitle(utf8);
}

void TradingSession::RefocusTradePanel() {
  if (!view_->isVisible()) return;
  const int page = locked_ ? tradepage::kLogin : handler_.Model().page;
  if (page >= 12 && page <= 15 && !view_->Collapsed() && uiMode_ != kUiArbitrage) {
    RefocusOrderPanel();
  } else if (view_->Docked()) {
    view_->tree->setFocus();
  } else {
    view_->tabs->setFocus();
  }
}

void TradingSession::RefocusOrderPanel() {
  // A control named before a box gets the focus back, once; else the contract.
  if (QWidget* target = refocus_.data()) {
    refocus_.clear();
    if (target->isVisible()) {
      target->setFocus();
      return;
    }
  }
  if (uiMode_ == kUiFast) {
    view_->fast->contract->setFocus();
    return;
  }
  if (view_->Collapsed() || (uiMode_ != kUiStandard && uiMode_ != kUiKeyboard)) return;
  Fields(uiMode_).contract->setFocus();
}

void TradingSession::updateQuickDeal() {
  const bool on = floating_ && !view_->Docked() && options_.quickDeal && !locked_ && handler_.Model().page >= 12 &&
                  (uiMode_ == kUiStandard || uiMode_ == kUiKeyboard);
  if (on == quickDeal_->isVisible()) return;
  quickDeal_->setVisible(on);
  if (on) {
    SyncQuickDealFromPanel(true, true, true);
    quickDeal_->raise();
  }
  market_.PanelChanged();
}

std::string TradeSettingsText(const TradeOptions& o) {
  const TradeOptions& x = o;
  const int fields[34] = {x.expressOrder,
                          x.directCancelOrder,
                          x.resetToNow,
                          x.resetToOpen,
                          0,
                          x.autopending1 != 0,
                          0,
                          x.defaultPrice,
                          x.autoAdjustPrice,
                          0,
                          0,
                          x.priceOffset,
                          x.timeOut,
                          x.reInputOrder,
                          0,
                          x.stopTriggerMethodL,
                          x.stopTrigger,
                          x.stopLPrice,
                          0,
                          x.timeOutS,
                          x.reInputOrderS,
                          0,
                          x.stopTriggerMethodP,
                          x.stopTriggerP,
                          x.stopPPrice,
                          0,
                          x.timeOutS,
                          x.reInputOrderS,
                          0,
                          x.stopExpiredDefault,
                          0,
                          0,
                          0,
                          0};
  std::string text;
  for (int i = 0; i < 34; ++i) {
    // The tenth field is the current hedge flag, a character.
    text += i == 9 ? std::string(1, o.hedgeFlag) : std::to_string(fields[i]);
    text += '|';
  }
  return text;
}

void TradingSession::LogAutomationSnapshots() {
  // The end of the login sequence: the settings, then the automatic orders;
  // an account that works floating gets its floating panel now.
  handler_.Log().TradeLog(3004, TradeSettingsText(options_));
  desk_.LogAutomationSnapshots();
  BuildOrderKeyLabels();
  if (options_.floatUI) {
    floating_ = false;
    FloatClick(false);
  }
}

void TradingSession::FillContractDefaults(CContractInfo& info) {
  const std::string ini = PerAccountIni();
  if (ini.empty()) return;
  const std::string code = Field(info.InstrumentID, sizeof info.InstrumentID);
  std::size_t n = 0;
  while (n < code.size() && !(code[n] >= '0' && code[n] <= '9')) ++n;
  const std::string product = code.size() > 6 ? code : code.substr(0, n);
  info.DefaultOpenVolume = static_cast<int>(GetPrivateProfileInt("DefVol", product.c_str(), 1, ini.c_str()));
  info.DefaultCloseVolume = static_cast<int>(GetPrivateProfileInt("DefCloseVol", product.c_str(), 0, ini.c_str()));
  // The automatic stop distances are the handler's, read once and held in range.
}

// ---- PositionHost.

bool TradingSession::ExchangeUsesCloseToday(const std::string& exchange) {
  return TraderDll().ProcessCloseToday != nullptr && TraderDll().ProcessCloseToday(exchange.c_str()) != 0;
}

std::uint32_t TradingSession::FindQuoteItem(const std::string& contract) {
  std::uint32_t item = 0;
  return market_.FindInstrument(contract, &item) ? item : kNoQuoteItem;
}

std::int32_t TradingSession::TradeDate() {
  char date[16] = {};
  if (TraderDll().GetTradeDate == nullptr) return 0;
  TraderDll().GetTradeDate(date, sizeof date);
  return static_cast<std::int32_t>(std::strtol(date, nullptr, 10));
}

// ---- The task page.

void TradingSession::ClearLines() {
  taskLines_.clear();
  view_->notice->clear();
}

void TradingSession::AddLine(const std::string& utf8) {
  taskLines_.push_back(utf8);
  view_->notice->append(Q(utf8));
}

void TradingSession::SetButtonCaption(const std::string& utf8) { view_->confirm->setText(Q(utf8)); }

void TradingSession::ShowPage(int page) {
  if (page == kTaskPage && handler_.Model().page != kTaskPage) view_->setProperty("returnPage", handler_.Model().page);
  setPage(page);
}

void TradingSession::OrdersChanged() {
  handler_.RefillOrderList();
  RefillLists();
}

void TradingSession::TradeMarksChanged() { PostMessage(window_, kUmTradeContractsMsg, 0, 0); }

// ---- The order entry.

OrderEntry TradingSession::Entry() {
  OrderEntry out;
  out.hedge = options_.hedgeFlag;
  if (uiMode_ == kUiFast) {
    const FastOrderPanel& f = *view_->fast;
    out.contract = f.contract->currentText().toStdString();
    out.volumeText = f.volume->text().toStdString();
    out.priceText = f.price->text().toStdString();
    out.volumeMax = 100;
    out.oneClick = true;
    return out;
  }
  const PanelFields p = Fields(uiMode_);
  out.contract = p.contract->currentText().toStdString();
  out.market = p.kind->currentIndex() == 1;
  out.volumeText = p.volume->text().toStdString();
  out.volumeMax = 32767;
  out.priceText = p.price->text().toStdString();
  return out;
}

void TradingSession::SetVolume(int volume) {
  if (uiMode_ == kUiFast) return;
  QLineEdit* edit = Fields(uiMode_).volume;
  if (edit->text() != QString::number(volume)) edit->setText(QString::number(volume));
}

void TradingSession::ShowExpressWarning() {
  if (uiMode_ != kUiStandard) return;
  view_->entry->note->setStyleSheet("color:rgb(255,0,0);");
  view_->entry->note->setText(Q("警告: 按下买入或卖出将直接下单"));
  view_->entry->note->show();
}

void TradingSession::Refocus() {
  if (!view_->isVisible()) return;
  if (uiMode_ == kUiFast) {
    view_->fast->price->setFocus();
  } else {
    Fields(uiMode_).price->setFocus();
  }
}

bool TradingSession::MaxVolumeApplies(const MaxOrderVolumeRecord& r) const {
  const std::string code(r.InstrumentID, strnlen(r.InstrumentID, sizeof r.InstrumentID));
  if (r.HedgeFlag != options_.hedgeFlag) return false;
  if (uiMode_ == kUiFast) return r.OffsetFlag == '0' && code == view_->fast->contract->currentText().toStdString();
  if (uiMode_ == kUiKeyboard)
    return r.OffsetFlag == '0' && code == view_->keyboard->contract->currentText().toStdString();
  return code == view_->entry->contract->currentText().toStdString();
}

OrderQuote TradingSession::QuoteOf(std::uint32_t item, int* decimals) {
  OrderQuote q;
  *decimals = market_.PriceDecimals(item);
  const STKREAL* r = market_.LiveQuote(item);
  if (r == nullptr) return q;
  const double d = market_.PriceDivisor(item);
  q.last = r->last / d;
  q.bid1 = r->bids[0].price / d;
  q.ask1 = r->asks[0].price / d;
  q.limitUp = r->limitUp / d;
  q.limitDown = r->limitDown / d;
  q.prevClose = r->prevClose / d;
  return q;
}

std::string TradingSession::StandardPriceText() const { return view_->entry->price->text().toStdString(); }

void TradingSession::resetOrderPanels() {
  StandardOrderPanel& e = *view_->entry;
  KeyboardOrderPanel& k = *view_->keyboard;
  FastOrderPanel& f = *view_->fast;
  quiet_ = true;
  // The open/close choices: three, or five in the grab-price mode.
  const int choices = OffsetChoiceCount(grapPriceMode_);
  while (e.offset->count() > choices) e.offset->removeItem(e.offset->count() - 1);
  for (int i = e.offset->count(); i < choices; ++i) e.offset->addItem(Q(kOffsetChoices[i].text));
  for (int i = 0; i < choices; ++i) e.offset->SetItemColour(i, kOffsetChoices[i].itemRgb);
  const QString word = Q(kPriceWords[options_.defaultPrice == 1 ? 1 : 0]);
  for (QComboBox* c : std::initializer_list<QComboBox*>{e.contract, k.contract, f.contract, quickDeal_->contract}) {
    c->clear();
    c->setEditText(QString());
  }
  for (QComboBox* h : {e.hedge, k.hedge}) {
    while (h->count() > 2) h->removeItem(2);
    h->setCurrentIndex(0);
  }
  e.kind->setCurrentIndex(0);
  k.kind->setCurrentIndex(0);
  e.price->setEnabled(true);
  k.price->setEnabled(true);
  e.offset->setCurrentIndex(0);
  e.volume->setText("1");
  k.volume->setText("1");
  e.price->setText(word);
  k.price->setText(word);
  f.price->clear();
  f.volume->setText("1");
  k.bid->clear();
  k.ask->clear();
  k.funds->clear();
  k.openable->clear();
  f.funds->clear();
  f.openable->clear();
  quickDeal_->volume->setText("1");
  quickDeal_->price->setEnabled(true);
  quickDeal_->price->setText(word);
  quiet_ = false;
  e.SetHints("", "");
  e.note->clear();
  e.SetPanelColour(0xFFFFFF);
  e.query->show();
  options_.hedgeFlag = '1';
  priceKindStd_ = priceKindKbd_ = std::clamp(options_.defaultPrice, 0, 4);
  k.ShowKeyLabels(uiMode_ == kUiKeyboard);
}

void TradingSession::RefreshOrderPrice(std::uint32_t item, const STKREAL*) {
  TradeSessionModel& m = handler_.Model();
  if (m.contracts.empty()) return;
  if (item != orderContract_) return;
  const bool was = quiet_;
  quiet_ = true;
  int decimals = 2;
  const OrderQuote q = orderContract_ == kNoOrderContract ? OrderQuote{} : QuoteOf(orderContract_, &decimals);
  if (uiMode_ == kUiStandard) {
    StandardOrderPanel& e = *view_->entry;
    double typed = 0;
    if (orderContract_ == kNoOrderContract) {
      e.SetHints("", "");
    } else if (e.kind->currentIndex() == 1) {
      e.price->setText(Q("市价"));
      e.SetHints("", "");
    } else if (IsNumberAbove(StandardPriceText(), 0.0001, &typed)) {
      e.SetHints(HintText(typed, decimals), HintText(typed, decimals));
    } else {
      const int word = std::clamp(priceKindStd_, 0, 4);
      if (e.price->text() != Q(kPriceWords[word])) e.price->setText(Q(kPriceWords[word]));
      const PriceHints h = PriceWordHints(word, q, options_.useLastClose);
      e.SetHints(HintText(h.buy, decimals), HintText(h.sell, decimals));
    }
  } else if (uiMode_ == kUiKeyboard) {
    KeyboardOrderPanel& k = *view_->keyboard;
    const std::string text = k.price->text().toStdString();
    double typed = 0;
    if (orderContract_ == kNoOrderContract) {
      k.bid->clear();
      k.ask->clear();
    } else {
      const int word = PriceWordIndex(text);
      double bid = q.bid1, ask = q.ask1;
      if (IsNumberAbove(text, 0, &typed)) {
        bid = ask = typed;
      } else if (word >= 2) {
        bid = ask = PriceWordHints(word, q, options_.useLastClose).buy;
      } else if (options_.useLastClose && q.bid1 == 0 && q.ask1 == 0) {
        bid = ask = q.prevClose;
      }
      k.bid->setText(Q(PlainPriceText(bid, decimals)));
      k.ask->setText(Q(PlainPriceText(ask, decimals)));
      if (k.kind->currentIndex() == 1) {
        k.price->setText(Q("市价"));
      } else if (!IsNumberAbove(text, 0.0001, &typed) && !(text.empty() && k.price->hasFocus())) {
        // An emptied field the trader is still in waits for the price he
        // types; leaving it empty brings the word back.
        k.price->setText(Q(kPriceWords[std::clamp(priceKindKbd_, 0, 4)]));
      }
    }
  } else if (uiMode_ == kUiFast) {
    FastOrderPanel& f = *view_->fast;
    if (orderContract_ == kNoOrderContract) {
      fastPriceTyped_ = false;
      f.price->clear();
    } else if (!fastPriceTyped_) {
      f.price->setText(Q(PlainPriceText(f.direction->currentIndex() == 1 ? q.bid1 : q.ask1, decimals)));
    }
  }
  quiet_ = was;
  if (uiMode_ == kUiStandard || uiMode_ == kUiKeyboard) SyncQuickDealFromPanel(false, false, true);
}

void TradingSession::ShowCloseableVolumes() {
  if (uiMode_ != kUiStandard) return;
  StandardOrderPanel& e = *view_->entry;
  const int choice = e.offset->currentIndex();
  if (choice != 1 && choice != 2) return;
  const std::string code = e.contract->currentText().toStdString().substr(0, 31);
  const CContractInfo* c = FindContract(handler_.Model().contracts, code);
  if (c == nullptr) {
    if (options_.expressOrder) ShowExpressWarning();
    return;
  }
  const bool closeToday = ExchangeUsesCloseToday(Field(c->ExchangeID, sizeof c->ExchangeID));
  int buyable = 0, sellable = 0;
  for (const InvestorPosition_Lite& p : desk_.Book().Entries()) {
    if (std::strncmp(p.contract, c->InstrumentID, sizeof p.contract) != 0 || p.hedge != options_.hedgeFlag) continue;
    const bool today = p.kind == positionkind::kToday;
    const bool counted = choice == 1 ? (today || !closeToday) : !today;
    if (!counted) continue;
    (p.direction == '3' ? buyable : sellable) += p.volume - p.frozenVolume;
  }
  char text[96];
  std::snprintf(text, sizeof text, closeToday && choice == 1 ? "可买平今: %i  可卖平今: %i" : "可买平: %i  可卖平: %i",
                buyable, sellable);
  e.note->setStyleSheet("color:rgb(0,0,255);");
  e.note->setText(Q(text));
}

void TradingSession::TradePeriodicWork() {
  handler_.CheckRefresh();
  desk_.Automation().Tasks().CheckTaskTimeouts();
  RefreshFlaggedPositions();
  desk_.Automation().Conditions().FireTimedConditionOrders();
}

void TradingSession::RefreshFlaggedPositions() {
  if (handler_.Model().page < 12) return;
  if (++flaggedCounter_ < 3) return;
  flaggedCounter_ = 0;
  auto& dll = TraderDll();
  if (dll.QuerySinglePosition == nullptr) return;
  for (const InvestorPosition_Lite& p : desk_.Book().Entries()) {
    if (p.refreshFlag == 0) continue;
    const std::string code = Field(p.contract, sizeof p.contract);
    dll.QuerySinglePosition(code.c_str(), p.direction, p.hedge, 1);
  }
}

}  // namespace tradeui
