// The dialogs the main window's menus open.
#include "app/TMFrame.h"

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
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "net/LoginState.h"
#include "pages/ViewHistory.h"
#include "platform/shell/BuildNumber.h"
#include "platform/windows/WinMessages.h"

namespace app {

void TMFrame::ShowDialog(MenuCommand command) {
  switch (command) {
    case MenuCommand::kHotkeys: {
      ModalFlagScope modal;
      TSetHotkeyDlg dialog(this, Handle(), HotKeys(), HotKeyFile());
      if (dialog.ShowModal() == IDOK) UpdateHotkeyCaptions(CommandSide(), HotKeys());
      return;
    }
    case MenuCommand::kHotkeyHelp:
      // The menu item shows the window, or closes and frees a visible one.
      if (hotkeyHelp_ && hotkeyHelp_->isVisible()) {
        hotkeyHelp_.reset();
        return;
      }
      if (!hotkeyHelp_)
        hotkeyHelp_ = std::make_unique<Thotkeydlg>(nullptr, Handle(), [this] { ShowDialog(MenuCommand::kHotkeys); });
      hotkeyHelp_->show();
      return;
    case MenuCommand::kCycleOrder: {
      ModalFlagScope modal;
      TCycleOrder dialog(this, Handle());
      dialog.ShowModal();
      return;
    }
    case MenuCommand::kOptions: {
      const int layoutBefore = mkt::ProfileInt(UserFile("defui.ini"), "UI", "Layout", 0);
      const int skinBefore = mkt::ProfileInt(UserFile("defui.ini"), "UI", "Skin", 0);
      TQuoteOptionDlg dialog(this, Handle(), ProgramIndicators(), parts_.skinRoot);
      dialog.FillFromSettings();
      dialog.repaintChartQuoteBoards = [this] {
        for (int kind : {int(VIEW_TREND), int(VIEW_KLINE)})
          ForViews(kind, [](PageView& v) { v.Call(ViewCall::kRepaintSideGrid); });
      };
      dialog.applyQuoteListSettings = [this] { ForViews(VIEW_REPORT, [](PageView& v) { v.ApplyDisplaySettings(); }); };
      {
        ModalFlagScope modal;
        if (dialog.ShowModal() != IDOK) return;
      }
      const int layout = mkt::ProfileInt(UserFile("defui.ini"), "UI", "Layout", 0);
      const int skin = mkt::ProfileInt(UserFile("defui.ini"), "UI", "Skin", 0);
      if (layout != layoutBefore || skin != skinBefore) {
        LayoutBars();
        LoadSkin();
      }
      return;
    }
    case MenuCommand::kIndicatorManager:
      ShowIndicatorManager(this, Handle());
      return;
    case MenuCommand::kSystemMessages:
      dialogs_.ShowSystemMessages();
      return;
    case MenuCommand::kChangePassword: {
      if (!passwordChange_) passwordChange_ = std::make_unique<QuotePasswordChange>();
      QuotePasswordSession session;
      session.ownerWidget = this;
      session.owner = Handle();
      session.connectionState = GetConnectionState();
      session.userName.assign(UserName_, strnlen(UserName_, sizeof UserName_));
      session.password.assign(Password_, strnlen(Password_, sizeof Password_));
      session.info = info_.get();
      passwordChange_->N73Click(session);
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

}  // namespace app
