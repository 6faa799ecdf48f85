// The dialogs the main window's menus open.
#include <QCoreApplication>

#include "app/InfoSession.h"
#include "app/TMFrame.h"
#include "market/CMarketMerger.h"

#include <string.h>  // explicit_bzero

#include "app/about/TAboutBox.h"
#include "app/about/Trighrbox.h"
#include "app/commands/ModalFlagScope.h"
#include "app/keydialogs/KeyDialogs.h"
#include "app/keys/HotKeyTable.h"
#include "app/keys/HotkeyCaptions.h"
#include "app/login/QuotePasswordChange.h"
#include "app/options/TQuoteOptionDlg.h"
#include "app/wizard/WizardMatcher.h"
#include "controls/EMenuBar.h"
#include "kline/TCaptureDlg.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "net/LoginState.h"
#include "pages/ViewHistory.h"
#include "platform/clock/Clock.h"
#include "platform/shell/BuildNumber.h"
#include "platform/windows/WinMessages.h"
#include "quotes/BlockDialogs.h"

namespace app {

// Each case finishes before it returns, except the help window, which stays open, and the support
// request, which is only posted. The modal dialogs are locals, so closing one also destroys it. A
// command with no case here does nothing.
void TMFrame::ShowDialog(MenuCommand command) {
  switch (command) {
    case MenuCommand::kHotkeys: {
      ModalFlagScope modal;
      TSetHotkeyDlg dialog(this, Handle(), HotKeys(), HotKeyFile());
      // Menu captions are rebuilt only after OK, because only OK changes the table; after a cancel
      // they still match it.
      if (dialog.ShowModal() == IDOK) UpdateHotkeyCaptions(CommandSide(), HotKeys());
      return;
    }
    case MenuCommand::kHotkeyHelp:
      // The menu item shows the window, or closes and frees a visible one.
      if (hotkeyHelp_ && hotkeyHelp_->isVisible()) {
        // Destroys the window rather than hiding it, so the next use of the command builds a new
        // one.
        hotkeyHelp_.reset();
        return;
      }
      // The window has no Qt parent, so this pointer alone owns it. A window that exists but isn't
      // visible is shown again as it is. Its callback comes back into this method to run the
      // hot-key dialog.
      if (!hotkeyHelp_)
        hotkeyHelp_ = std::make_unique<Thotkeydlg>(nullptr, Handle(), [this] { ShowDialog(MenuCommand::kHotkeys); });
      // Not modal: show() returns at once, which is why the window is held in a member and no
      // ModalFlagScope is set.
      hotkeyHelp_->show();
      return;
    case MenuCommand::kCycleOrder: {
      ModalFlagScope modal;
      TCycleOrder dialog(this, Handle());
      dialog.ShowModal();
      return;
    }
    case MenuCommand::kOptions: {
      // Layout and skin are noted before the dialog runs, so that after OK the bars and skin are
      // rebuilt only when one of them changed.
      const int layoutBefore = mkt::ProfileInt(UserFile("defui.ini"), "UI", "Layout", 0);
      const int skinBefore = mkt::ProfileInt(UserFile("defui.ini"), "UI", "Skin", 0);
      TQuoteOptionDlg dialog(this, Handle(), ProgramIndicators(), parts_.skinRoot);
      dialog.FillFromSettings();
      // The callback reaches both chart view kinds, trend and K-line. It captures this frame,
      // which outlives the local dialog.
      dialog.repaintChartQuoteBoards = [this] {
        for (int kind : {int(VIEW_TREND), int(VIEW_KLINE)})
          ForViews(kind, [](PageView& v) { v.Call(ViewCall::kRepaintSideGrid); });
      };
      dialog.applyQuoteListSettings = [this] { ForViews(VIEW_REPORT, [](PageView& v) { v.ApplyDisplaySettings(); }); };
      {
        // The inner block ends the modal flag before the bars are laid out and the skin is loaded.
        // The early return on cancel ends it too.
        ModalFlagScope modal;
        if (dialog.ShowModal() != IDOK) return;
      }
      // Both values are read again from the file, so the comparison sees what defui.ini holds once
      // the dialog has closed. If just the layout went from 0 to 1, LayoutBars and LoadSkin still
      // both run.
      const int layout = mkt::ProfileInt(UserFile("defui.ini"), "UI", "Layout", 0);
      const int skin = mkt::ProfileInt(UserFile("defui.ini"), "UI", "Skin", 0);
      if (layout != layoutBefore || skin != skinBefore) {
        LayoutBars();
        LoadSkin();
      }
      return;
    }
    case MenuCommand::kBlockSettings:
      // Without a block store the command does nothing.
      if (Blocks_) {
        ModalFlagScope modal;
        quotes::EditUserBlocks(Handle(), *Blocks_);
      }
      return;
    case MenuCommand::kRemapContracts:
      // The merged market groups may have changed on disk: read them, then tie the trade contracts anew.
      CMarketMerger::Instance()->Load();
      // Without an info session the groups are still reloaded, but the trade contracts keep their
      // present mapping.
      if (info_) trade_.RemapTradeContracts();
      return;
    case MenuCommand::kOpenMarket: {
      // A negative number means no market was chosen. 0 counts as a market, hence the test for >=
      // 0 below.
      int market = -1;
      {
        ModalFlagScope modal;
        market = quotes::ChooseMarket(Handle());
      }
      // A fresh code table from its start, as at the market's daily open.
      if (market >= 0 && info_) info_->Requests().RequestCodeTable(market, 0);
      return;
    }
    case MenuCommand::kIndicatorManager:
      ShowIndicatorManager(this, Handle());
      return;
    case MenuCommand::kSystemMessages:
      dialogs_.ShowSystemMessages();
      return;
    case MenuCommand::kDisclaimer:
      dialogs_.ShowDisclaimer();
      return;
    case MenuCommand::kSupport:
      // Without the online-support program the support client of the hub.
      PostMessage(Handle(), controls::UM_START_SUPPORT, 0, 0);
      return;
    case MenuCommand::kScreenshot: {
      // The menu must be gone from the screen before the screen is taken.
      ::Sleep(500);
      // repaint() draws this window at once, and processEvents lets the other pending paints
      // through. Clicks and keys stay queued, so no second command can start before the capture.
      repaint();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      TCaptureDlg capture(Handle());
      ModalFlagScope modal;
      capture.ShowModal();
      return;
    }
    case MenuCommand::kChangePassword: {
      // Made on first use and kept for later password changes; the session below is filled anew
      // each time from the current login.
      if (!passwordChange_) passwordChange_ = std::make_unique<QuotePasswordChange>();
      QuotePasswordSession session;
      session.ownerWidget = this;
      session.owner = Handle();
      session.connectionState = GetConnectionState();
      // strnlen stops at the end of the array, so a name or password that fills its field without
      // a terminator is not read past.
      session.userName.assign(UserName_, strnlen(UserName_, sizeof UserName_));
      session.password.assign(Password_, strnlen(Password_, sizeof Password_));
      // A borrowed pointer, null when there is no info session.
      session.info = info_.get();
      passwordChange_->N73Click(session);
      // Wipes this copy of the password before its memory is released. A plain memset on a string
      // about to be destroyed may be optimised away. Password_ keeps its content.
      explicit_bzero(session.password.data(), session.password.size());
      return;
    }
    case MenuCommand::kUserInfo:
      ShowUserInfoBox(this, Handle(), GetConnectionState() != 0,
                      std::string(UserName_, strnlen(UserName_, sizeof UserName_)), CurrentLogin().accountDate);
      return;
    case MenuCommand::kAbout:
      ShowAboutBox(this, Handle(), platform::BuildNumber());
      return;
    default:
      return;  // the dialogs of other parts
  }
}

// Shows the options dialog cut down to one page and carries one extra choice in bits 0x80 and
// 0x100 of *property. With a null property the dialog still works, but that choice starts at 0 and
// is not stored.
void TMFrame::ShowQuoteListOptions(HWND owner, std::uint32_t* property) {
  TQuoteOptionDlg dialog(this, owner, ProgramIndicators(), parts_.skinRoot);
  dialog.FillFromSettings();
  dialog.applyQuoteListSettings = [this] { ForViews(VIEW_REPORT, [](PageView& v) { v.ApplyDisplaySettings(); }); };
  // Only the quote list page, where the page list was; the chart groups hidden.
  const QRect list = dialog.XPListBox1->geometry();
  dialog.XPListBox1->hide();
  dialog.Panel1->hide();
  dialog.Panel3->hide();
  dialog.GroupBox1->hide();
  dialog.GroupBox2->hide();
  dialog.Panel2->move(list.left(), dialog.Panel2->y());
  dialog.Panel2->show();
  const int left = dialog.Panel2->x();
  // The button offsets count from the panel's new left edge, so the panel has to be moved first.
  dialog.XPButton1->move(left + 286, dialog.XPButton1->y());
  dialog.XPButton2->move(left + 365, dialog.XPButton2->y());
  dialog.XPButton5->hide();
  dialog.XPButton6->hide();
  // QRect::right() is the last pixel inside the panel, so + 1 gives its outer edge and 10 the
  // margin. A panel at x = 8 and 440 wide has right() = 447, and the dialog becomes 458 wide.
  dialog.setFixedWidth(dialog.Panel2->geometry().right() + 1 + 10);
  const std::uint32_t p = property != nullptr ? *property : 0;
  // Bit 0x100 is tested first, so a value with both bits set shows choice 2.
  dialog.XPComboBox2->setCurrentIndex((p & 0x100) != 0 ? 2 : ((p & 0x80) != 0 ? 1 : 0));
  int result = IDCANCEL;
  {
    ModalFlagScope modal;
    result = dialog.ShowModal();
  }
  // Cancel leaves *property as it was.
  if (result != IDOK || property == nullptr) return;
  const int wheel = dialog.XPComboBox2->currentIndex();
  *property &= ~0x180u;
  // Both bits were cleared just above, so at most one is set now and choice 0 leaves none. The
  // other bits survive: 0x1A5 with choice 1 becomes 0x25, then 0xA5.
  if (wheel == 1) *property |= 0x80u;
  if (wheel == 2) *property |= 0x100u;
}

}  // namespace app
