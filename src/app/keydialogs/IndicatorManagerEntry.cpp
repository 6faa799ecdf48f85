// The indicator manager opened from the main menu, kept apart from the page
// headers (the formula side names its reference-line record itself).
#include "app/commands/ModalFlagScope.h"
#include "app/keydialogs/KeyDialogs.h"
#include "formulaui/TIndexManagerDlg.h"
#include "kline/KLineModel.h"

namespace app {

void ShowIndicatorManager(QWidget* owner, HWND mainWindow) {
  // Modal for the keys too: the page behind it takes no hot key meanwhile.
  // The rights-bound indicators open with the login's function right, as
  // from the chart's own menu.
  ModalFlagScope modal;
  formulaui::ShowIndexManager(owner, mainWindow, [] { return UserHasRestrictedRight(); });
}

}  // namespace app
