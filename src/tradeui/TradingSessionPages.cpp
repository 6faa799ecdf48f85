// The trading session's pages and the panel's place in the main window:
// page switching with its guard and function keys, the notice and task
// pages' confirmation, showing and hiding the panel, docked or floating,
// with the layout keys it keeps, and where the focus goes back to.
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>

#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeFiles.h"
#include "tradeui/TradingSession.h"
#include "tradeui/TradingSessionKit.h"
#include "tradeui/reports/TTongJiDlg.h"

namespace tradeui {

using platform::GBK;
using sessionkit::kUmResubscribe;
using sessionkit::Q;

// ---- Pages.

void TradingSession::setPage(int page) {
  handler_.Model().page = page;
  view_->ShowPage(page);
  updateQuickDeal();
  // The page's instruments may have changed: the subscription follows.
  PostMessage(window_, kUmResubscribe, 0, 0);
}

bool TradingSession::TreeChanging(int index) {
  if (index == 4 && (market_.Rights() & 0x08) == 0) {
    ::MessageBox(window_, "您没有使用条件单的权限。  ", "警告", MB_ICONWARNING);
    return false;
  }
  // The options dialog and the account report open instead of a page.
  if (index == 6) {
    // The dialog shows (and stores back) the panel's floating state as it is now.
    options_.floatUI = floating_;
    const OptionsBefore before{uiMode_, options_.floatUI};
    if (pages_->ShowOptionsDialog()) optionsChanged(before);
  }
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
      // The fast-order mode keeps the trade page on live orders only.
      if (uiMode_ == kUiFast) view_->lists->orders->ShowAll(false);
      return setPage(12);
    case 1:
      if (uiMode_ == kUiFast) view_->lists->orders->ShowAll(true);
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

// ---- The panel in the main window.

void TradingSession::ToggleTradingPanel() {
  shown_ = !shown_;
  if (!shown_ && handler_.Model().page >= 12) storeLayoutKeys(PerAccountIni());
  view_->setVisible(shown_);
  if (shown_) {
    view_->raise();
    view_->Panel7Resize();
  }
  market_.PanelChanged();
  if (!shown_) market_.PanelHidden();
}

void TradingSession::OpenTradePanel() {
  if (!shown_) ToggleTradingPanel();
}

void TradingSession::StoreLayoutAtExit(const std::string& investor) {
  if (!shown_ || investor.empty()) return;
  storeLayoutKeys(AccountFilePath(paths_.dataPrefix, investor, "Consign.ini"));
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

void TradingSession::CollapseClick(bool byUser) {
  view_->SetCollapsed(!view_->Collapsed());
  view_->Panel7Resize();
  if (!view_->Collapsed() || !byUser) return;
  const int page = handler_.Model().page;
  const int part = page == 13 ? 1 : page == 14 ? 2 : 0;
  view_->lists->parts[part]->setFocus();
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

// ---- The focus back.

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

}  // namespace tradeui
