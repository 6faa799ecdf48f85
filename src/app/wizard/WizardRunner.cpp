/*
 * Carries out what was chosen in the wizard by branching on the kind of choice. An instrument has
 * three possible destinations, tried in turn: the open chooser, the active view if it shows single
 * instruments, and otherwise a chart brought up through ShowChartRequest. The request record held
 * by the wizard is completed in place on the way. Hooks that are not set are skipped, and the
 * choice still counts as handled.
 */
#include "app/wizard/WizardRunner.h"

#include <cstring>
#include "app/TMFrame.h"
#include "app/wizard/TSmartKB.h"
#include "pages/PaneMessages.h"
#include "pages/ViewHistory.h"
#include "platform/windows/MessageQueue.h"

namespace app {

namespace {

bool ShowInstrument(TSmartKB& kb, CommandTarget& target, CommandExecutor& executor, const WizardHooks& hooks) {
  ViewRequest& request = kb.Request();
  // A copy, because InitViewAttributes below is handed the record this comes from; the instrument
  // is written back afterwards.
  const STKPTR instrument = request.attr.instrument;
  if (target.InstrumentChooserOpen()) {
    if (hooks.giveChooser) hooks.giveChooser(instrument);
    return true;
  }
  const ViewId active = target.ActiveView();
  const int activeKind = active == kNoView ? 0 : target.Kind(active);
  if (activeKind == VIEW_TREND || activeKind == VIEW_KLINE || activeKind == VIEW_F10 || activeKind == VIEW_NOTICE) {
    target.ViewCommand(active, 1, instrument, instrument.market, &request);
    // Trend and K-line views also pass the change on to linked views; F10 and notices do not.
    if (activeKind == VIEW_TREND || activeKind == VIEW_KLINE)
      SendMessage(target.MainWindow(), UM_LINK_VIEWS, 0, static_cast<LPARAM>(active));
    return false;
  }
  const int kind = hooks.trendFirst && hooks.trendFirst() ? VIEW_TREND : VIEW_KLINE;
  request.attr.kind = static_cast<int16_t>(kind);
  // Initialise first, then fill in instrument and board; the other order could lose them.
  target.InitViewAttributes(&request.attr, kind);
  request.attr.instrument = instrument;
  request.attr.currentBlock = instrument.market;
  request.list = {};
  ShowChartRequest(target, executor, request);
  return true;
}

}  // namespace

void ShowChartRequest(CommandTarget& target, CommandExecutor& executor, const ViewRequest& request) {
  // Linked views get the request before FindView looks for one of the right kind.
  target.ShowInLinkedViews(request, target.MaximisedView() != kNoView);
  CommandExecutor::Shown shown;
  shown.view = target.FindView(request.attr.kind, false);
  if (shown.view != kNoView) {
    shown.found = true;
    target.Activate(shown.view);
    executor.HandOverMaximise(shown.view);
  } else {
    shown.view = target.SwitchPaneView(request);
  }
  // Runs on both paths, with the view that was found or the one the pane switched to.
  executor.ApplyTickPreference(shown);
}

bool ActOnWizardChoice(TSmartKB& kb, CommandTarget& target, CommandExecutor& executor, const WizardHooks& hooks) {
  if (!kb.Chosen()) return true;
  switch (kb.ChosenKind()) {
    case WizardKind::kInstrument:
      return ShowInstrument(kb, target, executor, hooks);
    case WizardKind::kIndicator: {
      const ViewId active = target.ActiveView();
      // Without an active K-line view the indicator choice has no effect.
      if (active != kNoView && target.Kind(active) == VIEW_KLINE && hooks.selectIndicator) {
        const char* name = kb.Request().attr.paneIndicators[0];
        // The name is a 16-byte field that may lack a terminator.
        hooks.selectIndicator(active, std::string(name, strnlen(name, 16)));
      }
      return true;
    }
    case WizardKind::kPage:
      if (hooks.openPage) hooks.openPage(kb.ChosenIndex());
      return true;
    case WizardKind::kCommand:
      executor.ExecuteCommand(kb.ChosenIndex() + 1);  // entry i is command i + 1
      return true;
  }
  return true;
}

}  // namespace app
