// The indicator manager opened from the main menu, kept apart from the page
// headers (the formula side names its reference-line record itself).
#include "app/keydialogs/KeyDialogs.h"
#include "formulaui/TIndexManagerDlg.h"

namespace app {

void ShowIndicatorManager(QWidget* owner, HWND mainWindow) {
  // The login grants no formula right here: rights-bound indicators stay locked.
  formulaui::ShowIndexManager(owner, mainWindow, [] { return false; });
}

}  // namespace app
