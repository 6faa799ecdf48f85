// Login and lock of the trading session: the login page set up from the
// trade library and the settings files, the logged-in set-up with the
// account's options, the login button (login or unlock), closing the
// session and the lock.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <algorithm>
#include <ctime>

#include "net/LoggerDll.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeFiles.h"
#include "trade/TraderDll.h"
#include "tradeui/SecretField.h"
#include "tradeui/TradingSession.h"
#include "tradeui/TradingSessionKit.h"

namespace tradeui {

using platform::GBK;
using platform::GbkToUtf8;
using sessionkit::Field;
using sessionkit::kUmTradeContractsMsg;
using sessionkit::kVolumeMax;
using sessionkit::Q;

namespace {

int TodayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace

// ---- The login page and the logged-in set-up.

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
  // The side choices follow the mode: the fast-order mode starts on live
  // orders only, in its one-click layout; 套利 belongs to the arbitrage mode.
  ListsArea& lists = *v.lists;
  const bool fast = uiMode_ == kUiFast;
  lists.orders->ShowAll(!fast);
  handler_.SetCancellableFilter(fast || options_.orderTag / 10 % 10 == 1);
  if (fast && !v.fast->oneClick->isChecked()) {
    v.fast->oneClick->setChecked(true);
    FastOneClick(true);
  }
  const bool arbitrage = uiMode_ == kUiArbitrage;
  lists.positions->ShowArbitrage(arbitrage);
  // A 套利 chosen in an earlier session must not leave the list empty with its button hidden.
  if (!arbitrage) lists.positions->holdings->setChecked(true);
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

void TradingSession::optionsChanged(const OptionsBefore& before) {
  // The dialog stored the keys; the panel takes the new mode and layout, the
  // automation the new task and stop options, and the log the settings line.
  TradePanelView& v = *view_;
  char left[8] = {};
  GetPrivateProfileString("UI", "Left", "0", left, sizeof left, PerAccountIni().c_str());
  options_.left = left[0] == '1';
  options_.layOut1 = static_cast<int>(GetPrivateProfileInt("UI", "LayOut1", options_.layOut1, PerAccountIni().c_str()));
  options_.layOut2 = static_cast<int>(GetPrivateProfileInt("UI", "LayOut2", options_.layOut2, PerAccountIni().c_str()));
  handler_.Model().uiMode = uiMode_;
  v.SetUiMode(uiMode_);
  v.SetListLayout(options_.left, options_.layOut1, options_.layOut2, options_.pPercent, options_.pPercentWidth);
  // Both panels' prices start again from the default price word.
  priceKindStd_ = priceKindKbd_ = std::clamp(options_.defaultPrice, 0, 4);
  const QString word = Q(priceWordText(priceKindStd_));
  quiet_ = true;
  v.entry->price->setText(word);
  v.keyboard->price->setText(word);
  quiet_ = false;
  applyTaskOptions();
  handler_.Log().TradeLog(3004, TradeSettingsText(options_));
  // Between the standard and the keyboard panel the order goes along.
  KeyboardOrderPanel& k = *v.keyboard;
  if (before.mode == kUiStandard && uiMode_ == kUiKeyboard) {
    const CContractInfo* c = nullptr;
    for (const CContractInfo& info : handler_.Model().contracts)
      if (orderContract_ != kNoOrderContract && info.Item == orderContract_) c = &info;
    quiet_ = true;
    k.contract->setEditText(c == nullptr ? QString()
                                         : Q(GbkToUtf8(Field(c->InstrumentID, sizeof c->InstrumentID))));
    k.volume->setText(QString::number(c == nullptr ? 1 : std::clamp(c->DefaultOpenVolume, 1, kVolumeMax)));
    k.price->clear();
    k.kind->setCurrentIndex(0);
    quiet_ = false;
    KbdKindChange();
  } else if (before.mode == kUiKeyboard && uiMode_ == kUiStandard) {
    quiet_ = true;
    v.entry->contract->setEditText(k.contract->currentText());
    quiet_ = false;
    StdReset(false);
  }
  if ((before.mode == kUiStandard || before.mode == kUiKeyboard) &&
      (uiMode_ == kUiStandard || uiMode_ == kUiKeyboard) && before.mode != uiMode_)
    SyncQuickDealFromPanel(true, true, true);
  if ((before.mode == kUiKeyboard) != (uiMode_ == kUiKeyboard)) k.ShowKeyLabels(uiMode_ == kUiKeyboard);
  if (before.mode != kUiKeyboard && uiMode_ == kUiKeyboard)
    ::MessageBox(window_, "您已启用“键盘下单”。当下单区域激活时，按下“1”至“6”中任一按键委托将立即发出。  ", "警告",
                 MB_ICONWARNING | MB_TOPMOST);
  // The floating switch and the quick-deal bar take effect now.
  if (options_.floatUI != before.floatUI) FloatClick(true);
  options_.floatUI = floating_;
  updateQuickDeal();
  v.entry->note->clear();
  RefreshOrderPrice(orderContract_, nullptr);
  v.Panel7Resize();
}

// ---- Login, close and lock.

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

}  // namespace tradeui
