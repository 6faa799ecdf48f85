#pragma once
// Counting views for the tests of the frame and the page seams: a pane of
// each view kind that keeps the view record and pane data it was built from
// (so a page read and saved again keeps its content) and shows its kind's name.
// They take the commands the main window sends and count them, keep the
// instrument list a request hands over, and a stand-in quote list can open
// a chart the way a list does on Enter.

#include <array>
#include <vector>

#include "pages/TMultiViewChild.h"
#include "pages/ViewHistory.h"

namespace app {

class StandInView : public TMultiViewChild {
 public:
  StandInView(int16_t kind, const ViewBuildArgs& a);

  int HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) override;
  void AddWatchedStocks(EArray<STKMS>* list) override;
  void ToggleTrendMode() override;
  void RunHandler(ViewHandler handler) override;
  InstrumentList HandOver() const override;
  std::vector<STKPTR> Rows() const override { return rows; }
  int CurrentGridRow() const override { return gridRow; }
  void SetWheelScrolling() override { ++wheelScrolls; }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // What a quote list does on Enter: a chart request for the current row,
  // with the rows handed over beside it, sent to the main window. The
  // request is the view's own, and the main window may close this pane
  // while it opens the chart: nothing here is touched after the send.
  void OpenChartForCurrentRow(int16_t kind);

  // How many commands of each code (0 to 19) reached the view.
  std::array<int, 20> commands{};
  // When the timer's page-cycle notices (command 8, sub-code 0) came.
  std::vector<DWORD> pageTurns;
  int watchedCalls = 0;
  int wheelScrolls = 0;
  // A stand-in list's rows and current grid row (1 is the first data row).
  std::vector<STKPTR> rows;
  int gridRow = 0;

 private:
  void Paint();
  ViewRequest openRequest_;
};

// The constructor of a kind's stand-in, for the program's view table.
ViewFactory::Builder StandInBuilder(int16_t kind);

// The name a stand-in shows for a view kind (UTF-8; empty for an unknown kind).
const char* StandInViewName(int kind, bool tickMode);

}  // namespace app
