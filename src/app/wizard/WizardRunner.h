// Carrying out the keyboard wizard's choice once it has closed: an instrument
// goes to the instrument chooser, to the active chart / F10 / notices view,
// or opens a chart; an indicator goes to the active K-line view; a page opens
// as if its page button had been pressed; a command runs. GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "app/commands/CommandExecutor.h"
#include "app/commands/CommandTarget.h"

namespace app {

class TSmartKB;

struct WizardHooks {
  // The open instrument chooser takes the instrument and runs its OK.
  std::function<void(const STKPTR&)> giveChooser;
  // Opens the page of the page-table index (as the page button would).
  std::function<void(int pageIndex)> openPage;
  // The K-line view shows the indicator (GBK name).
  std::function<void(ViewId kline, const std::string& name)> selectIndicator;
  // The menu item 走势图优先 is checked: charts open as trend views.
  std::function<bool()> trendFirst;
};

// Shows the request (kind, instrument and board filled) in the page's
// linked views, then brings up a view of its kind: an existing linked one is
// activated (and takes a maximised pane's place), else the active pane
// becomes one. A trend view follows the tick-chart preference.
void ShowChartRequest(CommandTarget& target, CommandExecutor& executor, const ViewRequest& request);

// Returns false when the character that opened the wizard is to be left
// unhandled (an instrument shown in the active chart / F10 / notices view).
bool ActOnWizardChoice(TSmartKB& wizard, CommandTarget& target, CommandExecutor& executor, const WizardHooks& hooks);

}  // namespace app
