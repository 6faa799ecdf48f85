// The dialogs the main window's menus open.
#include "app/TMFrame.h"
#include "app/commands/ModalFlagScope.h"
#include "app/keydialogs/KeyDialogs.h"
#include "app/keys/HotKeyTable.h"
#include "app/keys/HotkeyCaptions.h"
#include "formulaui/TIndexManagerDlg.h"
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
    case MenuCommand::kIndicatorManager:
      formulaui::ShowIndexManager(this, Handle(), [] { return false; });
      return;
    default:
      return;  // the dialogs of other parts (alarms, password, about, ...)
  }
}

}  // namespace app
