/*
 * Runs the bank transfer page, where two tabs share one panel: one for moving money and asking for
 * balances, the other for the transfer records. A button handler checks that the library entry and
 * a bank are there, reads the inputs it needs, sends the request and shows at once whether it was
 * accepted. Figures and records reach the page through SetText, and BanksChanged refills the bank
 * box from the model. The box's index picks the entry in model_.banks, so bankItems and banks must
 * keep the same order.
 */
#include "tradeui/BankTransferPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "controls/PlainNumbers.h"
#include "platform/clock/Clock.h"
#include "platform/text/GbkCodec.h"
#include "trade/TraderDll.h"
#include "tradeui/SecretField.h"

namespace tradeui {

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The limit counts UTF-8 bytes, while the edit's own maximum length counts characters.
std::string Cut63(const QLineEdit* e) { return e->text().toStdString().substr(0, 63); }

}  // namespace

// Blanks and tabs at both ends are ignored: " 500.5 " gives b = 1 and e = 6, so the five
// characters between are parsed. On failure *amount keeps its old value.
bool ParseTransferAmount(const std::string& text, double* amount) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  double value = 0;
  // Written as !(value > 0) so that a NaN is refused along with zero and negative amounts.
  if (!controls::ParsePlainDecimal(std::string_view(text).substr(b, e - b), &value) || !(value > 0)) return false;
  *amount = value;
  return true;
}

// Backend kind 1 takes the bank account as second argument, the others the branch. The callers get
// the kind from the return value of GetShortNameOfTradeSystem.
const char* SecondBankArgument(const CKaloTransferBankField& bank, int backendKind) {
  return backendKind == 1 ? bank.BankAccount : bank.BankBranchID;
}

// A stored tick of 0 means no request yet. With an interval of 60000, ticks 1000 and 31000 differ
// by 30000 and the request is held back; from 61000 on it passes. Across the wrap, 0xFFFFFF00 to
// 0x100 gives 512.
bool BankHistoryThrottled(std::uint32_t lastTick, std::uint32_t now, int intervalMs) {
  // Signed: the counter's wrap gives a small positive difference, a request
  // in the same tick as the stored one (0 is kept as 1) a negative one.
  return lastTick != 0 && static_cast<std::int32_t>(now - lastTick) < intervalMs;
}

BankTransferPage::BankTransferPage(QWidget* parent, TradeSessionModel& model, int queryIntervalMs)
    : QWidget(parent), model_(model), queryIntervalMs_(queryIntervalMs) {
  setObjectName("BankPage");
  tabs = new controls::TXPTabControl(this);
  tabs->setObjectName("XPTabControl3");
  tabs->addTab(Q("转帐"));
  tabs->addTab(Q("查转帐记录"));
  // Connected after both tabs were added: adding the first one already changes the current index,
  // and TabChanged needs panel_ and noCalls_, which do not exist yet.
  connect(tabs, &QTabBar::currentChanged, this, [this] { TabChanged(); });
  panel_ = new QWidget(this);
  panel_->setObjectName("PanelBank");
  auto label = [this](const char* text, int x, int y) {
    auto* l = new QLabel(Q(text), panel_);
    l->setGeometry(x, y, 64, 22);
    return l;
  };
  const auto button = [this](const char* name, const char* caption) {
    auto* b = new controls::TXPButton(panel_);
    b->setObjectName(name);
    b->setText(Q(caption));
    return b;
  };
  label("转帐银行:", 8, 8)->setObjectName("LabelBank1");
  bank = new controls::TXPComboBox(panel_);
  bank->setObjectName("XPComboBoxBank");
  bank->setGeometry(74, 8, 220, 22);
  // The balance on show belongs to the bank chosen before, so it goes back to "待查". The label is
  // created further down, which works because the box stays empty during construction.
  connect(bank, &QComboBox::currentIndexChanged, this, [this](int index) {
    model_.bankSelected = index;
    balance->setText(Q("待查"));
  });
  notice = new QLabel(panel_);
  notice->setObjectName("LabelBankNotice");
  notice->setGeometry(8, 36, 420, 20);
  label("资金密码:", 8, 60);
  fundPassword = new controls::TXPEdit(panel_);
  fundPassword->setObjectName("XPEditBank1");
  fundPassword->setEchoMode(QLineEdit::Password);
  fundPassword->setMaxLength(63);
  fundPassword->setGeometry(74, 60, 120, 22);
  label("银行密码:", 8, 88);
  bankPassword = new controls::TXPEdit(panel_);
  bankPassword->setObjectName("XPEditBank2");
  bankPassword->setEchoMode(QLineEdit::Password);
  bankPassword->setMaxLength(63);
  bankPassword->setGeometry(74, 88, 120, 22);
  label("转帐金额:", 8, 116);
  amount = new controls::TXPPriceEdit(panel_);
  amount->setObjectName("XPPriceEditBank2");
  amount->setMaxLength(63);
  amount->setGeometry(74, 116, 120, 22);
  label("期货资金:", 210, 60);
  futures = new QLabel(Q("待查"), panel_);
  futures->setObjectName("PanelBank2");
  futures->setFrameShape(QFrame::Panel);
  futures->setFrameShadow(QFrame::Sunken);
  futures->setGeometry(276, 60, 110, 22);
  futuresQuery = button("XPButtonBank4", "查询");
  futuresQuery->setGeometry(390, 60, 48, 22);
  label("银行资金:", 210, 88);
  balance = new QLabel(Q("待查"), panel_);
  balance->setObjectName("PanelBank3");
  balance->setFrameShape(QFrame::Panel);
  balance->setFrameShadow(QFrame::Sunken);
  balance->setGeometry(276, 88, 110, 22);
  balanceQuery = button("XPButtonBank3", "查询");
  balanceQuery->setGeometry(390, 88, 48, 22);
  toBank = button("XPButtonBank2", "期货 -> 银行");
  toBank->setGeometry(210, 116, 110, 24);
  toFutures = button("XPButtonBank1", "银行 -> 期货");
  toFutures->setGeometry(328, 116, 110, 24);
  historyQuery = button("XPButtonBankQuery", "查询");
  historyQuery->setGeometry(300, 8, 48, 22);
  memo = new controls::TXPMemo(panel_);
  memo->setObjectName("XPMemoBank");
  memo->setReadOnly(true);
  // The memo covers the same area as the notice and the transfer fields; TabChanged shows only one
  // of the two sets.
  memo->setGeometry(8, 36, 420, 100);
  connect(toFutures, &QPushButton::clicked, this, [this] { BankToFutures(); });
  connect(toBank, &QPushButton::clicked, this, [this] { FuturesToBank(); });
  connect(balanceQuery, &QPushButton::clicked, this, [this] { QueryBankBalance(); });
  connect(futuresQuery, &QPushButton::clicked, this, [this] { QueryFutures(); });
  connect(historyQuery, &QPushButton::clicked, this, [this] { QueryHistory(); });
  noCalls_ = new QWidget(this);
  noCalls_->setObjectName("PanelBank1");
  hint = new QLabel(noCalls_);
  hint->setObjectName("Label18");
  hint->setGeometry(8, 8, 500, 20);
  SetTradeSystemName("");
  // Called by hand once all widgets exist, because no tab change has been signalled since the
  // connection was made.
  TabChanged();
}

void BankTransferPage::SetTradeSystemName(const std::string& utf8) {
  char text[256];
  std::snprintf(text, sizeof text, "请使用%s网上交易软件的银期转帐功能。", utf8.c_str());
  hint->setText(Q(text));
}

// Qt signals only a real change of the index, so choosing the current tab again has to refresh the
// page directly.
void BankTransferPage::SelectTab(int tab) {
  if (tabs->currentIndex() == tab)
    TabChanged();
  else
    tabs->setCurrentIndex(tab);
}

void BankTransferPage::TabChanged() {
  // The optional QueryBank entry decides for the whole page; without it the hint panel is shown
  // instead. The other optional entries are still tested before their own calls.
  const bool calls = TraderDllBound() && TraderDll().QueryBank != nullptr;
  panel_->setVisible(calls);
  noCalls_->setVisible(!calls);
  if (!calls) return;
  const bool transfer = tabs->currentIndex() == 0;
  if (transfer) {
    char text[96] = {};
    // A floor of 0 leaves the text empty, so coming to the transfer tab also wipes an earlier
    // notice.
    if (model_.withdrawalFloor != 0)
      std::snprintf(text, sizeof text, "交易期间，出金下限为%i元。", model_.withdrawalFloor);
    setNotice(text, TextColor::kBlue);
  }
  // findChildren also returns widgets nested inside the edits and the box. The parent test leaves
  // those alone, as their visibility is their owner's business. The bank box and its label serve
  // both tabs and stay visible.
  for (QWidget* w : panel_->findChildren<QWidget*>()) {
    if (w == bank || w->parentWidget() != panel_ || w->objectName() == "LabelBank1") continue;
    const bool historyPart = w == memo || w == historyQuery;
    w->setVisible(historyPart ? !transfer : transfer);
  }
}

void BankTransferPage::BanksChanged() {
  // Clearing and refilling the box changes its index, and the handler would write that into
  // model_.bankSelected and lose the choice restored below. The blocker also keeps the balance
  // text as it is.
  QSignalBlocker block(bank);
  bank->clear();
  for (const std::string& item : model_.bankItems) bank->addItem(Q(item));
  bank->setCurrentIndex(model_.bankSelected);
}

// A zero rc means only that the request was taken, hence the text says it is running; any other
// value is shown in brackets.
void BankTransferPage::noteRequest(int rc, const char* failed, const char* running) {
  if (rc != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (%i) ", failed, rc);
    return setNotice(text, TextColor::kRed);
  }
  setNotice(running, TextColor::kBlue);
}

void BankTransferPage::setNotice(const std::string& utf8, TextColor color) {
  notice->setText(Q(utf8));
  notice->setStyleSheet(color == TextColor::kRed ? "color:rgb(255,0,0);" : "color:rgb(0,0,255);");
}

// Only the notice uses the color, and everything but red becomes blue there. Controls that are not
// on this page are ignored.
void BankTransferPage::SetText(TradeText control, const std::string& utf8, TextColor color) {
  switch (control) {
    case TradeText::kBankNotice:
      setNotice(utf8, color == TextColor::kRed ? TextColor::kRed : TextColor::kBlue);
      break;
    case TradeText::kBankWithdrawable:
      futures->setText(Q(utf8));
      break;
    case TradeText::kBankBalance:
      balance->setText(Q(utf8));
      break;
    case TradeText::kBankAmount:
      amount->setText(Q(utf8));
      break;
    case TradeText::kBankMemo:
      memo->setPlainText(Q(utf8));
      // Scrolls to the end so that the last records are in view.
      memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
      break;
    default:
      break;
  }
}

// Null when nothing is chosen (index -1) or the index lies past the banks. The pointer leads into
// model_.banks and must not be kept across a change of that vector.
const CKaloTransferBankField* BankTransferPage::chosenBank() const {
  const int i = bank->currentIndex();
  if (i < 0 || i >= static_cast<int>(model_.banks.size())) return nullptr;
  return &model_.banks[static_cast<std::size_t>(i)];
}

// The amount is checked before any secret is read, so a mistyped amount leaves all fields filled.
// A missing library entry or bank ends the call without a notice.
void BankTransferPage::transfer(bool toFuturesSide) {
  if (!TraderDllBound()) return;
  auto call = toFuturesSide ? TraderDll().TransferBankToFuture : TraderDll().TransferFutureToBank;
  const CKaloTransferBankField* b = chosenBank();
  if (call == nullptr || b == nullptr) return;
  double value = 0;
  if (!ParseTransferAmount(Cut63(amount), &value))
    return setNotice(toFuturesSide ? "请正确填写转帐金额。" : "请正确填写转帐金额", TextColor::kRed);
  // Both secrets are taken before the edits are cleared, because the call below reads them from
  // these objects. Only the fund password is required; an empty bank password is passed on.
  const SecretField fund(fundPassword, 63), bankSecret(bankPassword, 63);
  if (fund.empty()) return setNotice("请填写资金密码", TextColor::kRed);
  fundPassword->clear();
  bankPassword->clear();
  // With the fields empty, a second click stops at the checks above instead of sending the
  // transfer twice. A refused request therefore needs everything typed again.
  amount->clear();
  // Only the return value is wanted here, so no buffer is given for the name.
  const int kind = TraderDll().GetShortNameOfTradeSystem(nullptr, 0);
  const int rc = call(b, SecondBankArgument(*b, kind), fund.c_str(), bankSecret.c_str(), value);
  noteRequest(rc, "转帐失败", toFuturesSide ? "正在执行转帐（银行转期货）..." : "正在执行转帐（期货转银行）...");
}

void BankTransferPage::BankToFutures() { transfer(true); }
void BankTransferPage::FuturesToBank() { transfer(false); }

void BankTransferPage::QueryBankBalance() {
  if (!TraderDllBound() || TraderDll().QueryBankBalance == nullptr) return;
  const CKaloTransferBankField* b = chosenBank();
  if (b == nullptr) return;
  const SecretField fund(fundPassword, 63), bankSecret(bankPassword, 63);
  if (fund.empty()) return setNotice("请填写资金密码", TextColor::kRed);
  fundPassword->clear();
  bankPassword->clear();
  // The amount is cleared as well, so it has to be typed after the balance was asked for.
  amount->clear();
  const int kind = TraderDll().GetShortNameOfTradeSystem(nullptr, 0);
  const int rc = TraderDll().QueryBankBalance(b, SecondBankArgument(*b, kind), fund.c_str(), bankSecret.c_str());
  noteRequest(rc, "查银行资金失败", "正在查询银行资金...");
}

void BankTransferPage::QueryFutures() {
  if (!TraderDllBound() || TraderDll().QueryTradingAccount == nullptr) return;
  // The buffer starts zeroed, so the date passed on is an empty string if nothing fills it.
  char day[16] = {};
  if (TraderDll().GetTradeDate != nullptr) TraderDll().GetTradeDate(day, sizeof day);
  const int rc = TraderDll().QueryTradingAccount(day, 0);
  noteRequest(rc, "查期货资金失败", "正在查询期货资金...");
}

// Messages go to the memo, as the notice is hidden on the records tab.
void BankTransferPage::QueryHistory() {
  const std::uint32_t now = GetTickCount();
  if (BankHistoryThrottled(lastHistoryTick_, now, queryIntervalMs_)) {
    char text[160];
    std::snprintf(text, sizeof text, "\r\n 为减轻对服务器的压力，两次查询之间应间隔 %u 秒。",
                  static_cast<unsigned>(queryIntervalMs_ / 1000));
    memo->setPlainText(Q(text));
    return;
  }
  // Noted before the checks below, so a click that ends there starts the interval too. Tick 0 is
  // stored as 1, since 0 stands for no request yet.
  lastHistoryTick_ = now == 0 ? 1 : now;
  if (!TraderDllBound() || TraderDll().QueryBankTransferDetail == nullptr) return;
  const CKaloTransferBankField* b = chosenBank();
  if (b == nullptr) return;
  const int kind = TraderDll().GetShortNameOfTradeSystem(nullptr, 0);
  const int rc = TraderDll().QueryBankTransferDetail(b, SecondBankArgument(*b, kind));
  char text[64];
  if (rc != 0)
    std::snprintf(text, sizeof text, "查询转帐记录失败 (%i) ", rc);
  else
    std::snprintf(text, sizeof text, "正在查询转帐记录...");
  memo->setPlainText(Q(text));
}

void BankTransferPage::resizeEvent(QResizeEvent*) {
  tabs->setGeometry(0, 0, width(), 24);
  // At 500 by 300 the panel becomes 494 by 270 and the memo 478 by 222. The lower bound of 0 keeps
  // a very small page from giving negative sizes.
  panel_->setGeometry(0, 26, std::max(0, width() - 6), std::max(0, height() - 30));
  noCalls_->setGeometry(panel_->geometry());
  memo->setGeometry(8, 36, std::max(0, panel_->width() - 16), std::max(0, panel_->height() - 48));
}

}  // namespace tradeui
