// Carries out the main window's numbered commands against the active view of
// the page: period switches, views opened or re-targeted for the active
// instrument, board lists, view-specific commands and a few main-window
// handlers. Keeps no state between calls. GUI thread only.
#pragma once

#include "app/commands/CommandTarget.h"

class TBlockGroup;

class CommandExecutor {
 public:
  // blocks: the block tables the user-block command looks in (may be null).
  CommandExecutor(CommandTarget& target, TBlockGroup* blocks) : target_(target), blocks_(blocks) {}
  // The block tables, once they exist (the menus and keys keep this executor).
  void SetBlocks(TBlockGroup* blocks) { blocks_ = blocks; }

  // Only the low byte counts; 0 and 84..255 do nothing.
  void ExecuteCommand(int code);
  // Shows the active instrument in a period (0 tick chart, 1..14 the period codes).
  void SetAnalysisCycle(int period);
  // Brings up a quote list showing the board (-1: only brings it up); the list or 0.
  ViewId OpenBoardReport(int board);

  // The request of a kind with the user's defaults (the menus build on it),
  // the navigation list a view hands over, and the hand-over of a maximised
  // pane to the view that shows the result.
  ViewRequest DefaultRequest(int kind);
  InstrumentList ListFrom(ViewId source) const;
  void HandOverMaximise(ViewId view);

  struct Shown {
    ViewId view = kNoView;
    bool found = false;  // an existing view, not a new one
  };
  // A trend view shown for a command follows the tick-chart preference: a
  // found one is toggled to agree, a new one only out of tick mode.
  void ApplyTickPreference(const Shown& shown);

 private:
  int ActiveKind() const;
  int BoardOfTable(int slot) const;
  Shown SwitchKind(int kind, const ViewRequest& request, bool toggleTick);

  void SwitchChart();
  void ShowLeadingIndex(const char* code, int market);
  void OpenUserBlock();
  void OpenNews();
  void OpenF10();
  void ToggleTrading();
  void OpenNotices(std::uint32_t exchange);
  void OpenRanking(int board);
  void AddToUserBlock();
  void ToggleAdjustment(ExRights wanted);
  void ShowMinuteTrend();
  void CyclePeriod(bool forward);
  void ForwardToView(ViewHandler handler, bool trend, bool kline);

  CommandTarget& target_;
  TBlockGroup* blocks_;
};
