// TReport: the quote list, view kind 8193. A grid with one row per member of
// the shown block and one column per report column of the block's scheme,
// block tabs and its own scroll bars. A live quote marks its row, which the
// 100 ms timer repaints (one repaint for a burst of quotes), and the changed
// cells stay highlighted for 16 ticks of that timer;
// sorts locally or through the quote server's ranking, feeds the real-time
// subscription with its visible rows, and opens charts for its rows.
// The view, its commands and the subscription in TReport.cpp; the selected
// row and the tick in TReportRows.cpp; painting in TReportPaint.cpp; keys and
// mouse in TReportInput.cpp; layout and scroll bars in TReportScrollBars.cpp;
// block tabs in TReportTabs.cpp; dropped, hidden and user-block instruments
// in TReportBlocks.cpp; sorting in TReportSort.cpp. GUI thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/KaloTabSet.h"
#include "quotes/GridModel.h"
#include "quotes/ReportColumns.h"
#include "quotes/RowSorts.h"
#include "quotes/StockDrop.h"
#include "quotes/TChildView.h"

class CellCanvas;
class ReportGrid;
struct BlockRecord;
class TBlockGroup;
struct ColumnScheme;
namespace controls {
class TKaloTabSet;
}

inline constexpr int kReportMaxRows = 7168;
inline constexpr int kReportMaxTabs = kViewBlockSlots;  // the record keeps 60 tab ids
inline constexpr std::uint16_t kFlashModulo = 65000;
inline constexpr int kFlashTicks = 16;
inline constexpr UINT UM_REPORT_RELOAD = 2532;

// The age of a change stamp in flash ticks, across the counter's wrap.
int FlashAge(std::uint16_t counter, std::uint16_t stamp);

struct ScrollBarState {
  bool visible = false;
  int min = 0, max = 0, page = 0, pos = 0;
};

class TReport : public TChildView {
 public:
  explicit TReport(const ViewBuildArgs& args);
  ~TReport() override;

  // ---- the view interface
  int HandleCommand(int code, STKPTR instrument, int arg1, std::intptr_t arg2) override;
  using TChildView::HandleCommand;
  void Attach() override;
  void ApplyDisplaySettings() override;
  void SetWheelScrolling() override { wheelScrolling_ = true; }
  // Prints what the list shows, in black and white, on one page.
  void Print() override;
  void AddWatchedStocks(EArray<STKMS>* list) override;
  void ApplyHotkeyCaptions() override;
  void SyncTradeContract() override;
  void UpdateFrameTools() override;
  void CollectLiveState(MVCDATA_12* data) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // What the main window's hub and commands ask of a quote list.
  void Call(ViewCall call, std::int64_t arg) override;
  void RunHandler(ViewHandler handler) override;
  InstrumentList HandOver() const override;
  std::vector<STKPTR> Rows() const override;
  int CurrentGridRow() const override;
  void ShowBlockTab(int blockId) override;
  // A list just built on its default board takes the board it was opened
  // for: its tab shown, added when missing (the last tab making room).
  void SetCurrentBoard(int blockId) override;
  // Adds the current row's instrument to a user block (加入自选).
  void AddToBlock(int blockId) override;
  HWND Grid() const override;
  // After a reconnection: a list sorted through the server asks again; true
  // when it did.
  bool SortAfterReconnect();
  void RemoveBlockTab(int blockId);

  // ---- operations the main window and the list's own files call
  void SortRows(std::uint8_t notice);
  // Applies a ranking answer; false when it was not used.
  bool ReadSortSnapshot(const std::string& path);
  void RepaintRow(int gridRow, bool onlyIfVisible);
  void RepaintQuickChange();
  void SetupColumns();
  void LocateStock(std::uint32_t key);
  // Shows a block in a tab (adding one when no tab shows it); false when all
  // tabs are taken. tellOrderPanel: as for TabsChange.
  bool ShowBlockTab(int blockId, bool dropTab, bool tellOrderPanel = true);
  using TChildView::ShowBlockTab;
  // Shows the highlighted tab's block: rows, columns, sort. tellOrderPanel
  // false: no tab was chosen by the trader (the shown block reloaded, or the
  // change follows the order panel's own contract), so the order panel keeps
  // its contract.
  void TabsChange(bool tellOrderPanel = true);
  // The tab set's change event for tab n: false refuses the change (no such
  // block; the server group's sub-block popup cancelled). A change the tab
  // set asks for may first offer the group's sub-blocks.
  bool TabsChanging(int n, bool fromTabs);
  // A click on tab `index`, `offset` pixels left of its right edge.
  void TabsLButtonDown(int index, int offset);
  // The block a server sub-block belongs under: the first block before it
  // (or itself) that is not a server sub-block.
  int HeadBlock(int blockId);
  void N10Click();
  void DrawGrid1ColumnMoved(int from, int to);

  // ---- blocks (TReportBlocks.cpp)
  // A dropped instrument (transfer file n, screen point): 0 taken, -1 not.
  int ImportDroppedInstrument(std::uint32_t n, int x, int y);
  void HideCurrentRow();
  void UnhideAll();
  void DeleteCurrentFromUserBlock();
  void DrawGrid1MouseMove(WPARAM keys, int x, int y);

  // ---- input (grid events and scroll bars)
  void DrawGrid1KeyDown(WPARAM key, bool* consumed);
  void DrawGrid1KeyDown2(WPARAM key, bool* handled);
  void DrawGrid1KeyUp2(WPARAM key, bool* handled);
  void DrawGrid1LButtonDown(int x, int y, bool* handled);
  void DrawGrid1LButtonUp(int x, int y, bool* handled);
  void DrawGrid1RButtonDown(int x, int y, bool* handled);
  void DrawGrid1DblClick(int x, int y);
  void ScrollBar1Scroll(int code, int* position);
  void ScrollBar2Scroll(int code, int* position);
  void Timer1Timer();
  void UpdateVScrollBar();
  void UpdateHScrollBar();
  void FormResize();
  // The view's own parts outside the grid: the scroll bar panels.
  void PaintPanels();
  // A press on a scroll bar: its scroll code (-1 none), bar 1 or 2.
  int ScrollCodeAt(int x, int y, int* bar) const;
  // The bar position a thumb dragged `moved` pixels from where it was pressed shows.
  int ThumbDragPosition(int bar, int moved) const;
  void EndThumbDrag();

  // ---- state (tests and the page)
  bool Failed() const { return rows_ == nullptr || values_ == nullptr; }
  int RowCount() const { return rowCount_; }
  const ReportRow* RowEntries() const { return rows_; }
  ReportGrid& GridControl() { return *grid_; }
  const GridModel& Model() const;
  int TabCount() const { return tabCount_; }
  controls::TKaloTabSet& TabSet() { return *tabs_; }
  int ShownTab() const { return shownTab_; }
  int HighlightedTab() const;
  const BlockRecord* ShownBlock() const { return shownBlock_; }
  std::uint8_t SortDirection() const { return sortDirection_; }
  std::int32_t SortSequence() const { return sortSequence_; }
  void SetFlashCounter(std::uint16_t c) { flashCounter_ = c; }
  bool IsRowFlashing(ReportRow& row) const;
  bool IsCellFlashing(int column, ReportRow& row) const;
  const ScrollBarState& VScroll() const { return vbar_; }
  const ScrollBarState& HScroll() const { return hbar_; }
  // The grid's picture as painted so far.
  const QImage& GridImage() const;

 private:
  // painting
  void PaintAll(QImage& image);
  // onlyChanged: a quoted row's repaint, which leaves alone the cells whose
  // drawing is the same as what the image shows (most of a quote's row).
  void PaintRow(CellCanvas& canvas, int row, bool onlyChanged = false);
  // RepaintRow on a painter shared by the rows of one tick, opened for the
  // first row that needs it: a painter and its fonts cost more than a row.
  void RepaintRowOn(std::optional<CellCanvas>& canvas, int gridRow, bool onlyIfVisible);
  COLORREF RowBackground(int row, bool fixedCol) const;
  // backgroundDone: the row's band was filled already (whole-row painting).
  // shown: what the cell's slot in the image shows (everything its drawing
  // depends on), updated; with keep, a cell that would look the same is left.
  void DrawCell(CellCanvas& canvas, int col, int row, RECT r, bool backgroundDone = false, std::string* shown = nullptr,
                bool keep = false);
  // The image changed outside the row painting: nothing is taken as shown.
  void ForgetShownCells();
  void DrawHeaderCell(CellCanvas& canvas, RECT r, int col);
  void DrawGridLines(CellCanvas& canvas, const RECT& r);
  void MakeFonts();
  void DeleteFonts();
  // rows and selection
  void FillRowsFromBlock();
  int FindRow(const STKPTR& s) const;
  void SelectRow(int gridRow);
  void UserMove(int gridRow, int topRow);
  void PlaceSelection();
  void AfterUserMove(int oldRow, int oldTop, bool tellOrderPanel = true);
  void TopLeftChanged();
  void PaintDirtyRows();
  void ForgetDirtyRows();
  int SelectedHeight() const;
  void PostResubscribe();
  void ClearOrderContract();
  bool IsActiveView() const { return m_bActive != 0; }
  bool OtherPaneMaximised() const;
  // tabs
  void BuildTabs();
  int AddTab(int blockId);
  std::string TabCaption(const BlockRecord& block) const;
  void UpdateVScrollState();
  // sorting
  void SortLocally();
  void RequestServerSort();
  void RefreshQuickChange();
  void HideHiddenRows();
  // The block tabs' colours: the skin's, or while printing paper and ink.
  controls::TabSetColours TabColours() const;
  std::optional<controls::TabSetColours> printTabColours_;
  // The rows whose change highlight runs, by instrument, and the same put
  // back on the refilled rows (a re-rank keeps a highlight with its row).
  std::unordered_map<std::uint32_t, ReportRow> LitRows() const;
  void RelightRows(const std::unordered_map<std::uint32_t, ReportRow>& lit);
  // keys
  void PageKeys(WPARAM key);
  void ProductGroupJump(bool down);
  void OpenChartForSelection();
  void ReloadAndSort(int column);
  TBlockGroup* Blocks() const;
  ColumnScheme* SchemeOfShownBlock() const;
  BlockRecord* ShownBlockRecord() const;
  void RegisterDropTarget();

  std::unique_ptr<ReportGrid> grid_;
  std::unique_ptr<controls::TKaloTabSet> tabs_;
  // Own fields, in the order the view keeps them.
  std::uint16_t flashCounter_ = 0;
  std::uint8_t sortDirection_ = 1;
  std::uint8_t goToTop_ = 0;
  int tabCount_ = 0;
  std::uint16_t tabBlocks_[kReportMaxTabs] = {};
  std::uint8_t gridLines_ = 0;
  // By row slot below the header (grid row - top row): the row's place and
  // backgrounds, and each cell's drawing, as last painted into the image.
  std::vector<std::string> shownRows_;
  std::vector<std::string> shownCells_;
  // Set while the mouse wheel scrolls the list: the main window resubscribes
  // once after the wheel stops, not at every notch.
  bool wheelScrolling_ = false;
  // Set when the trader moves the list with its scroll bar, cleared when the
  // list places its selection: a ranking answer keeps the trader's scroll
  // and otherwise puts the selected row on screen.
  bool traderScrolled_ = false;
  int rowCount_ = 0;
  int shownTab_ = 0;
  ReportRow* rows_ = nullptr;      // kReportMaxRows entries
  std::uint8_t* dirty_ = nullptr;  // by grid row: quoted since the last tick
  std::vector<int> dirtyRows_;
  double* values_ = nullptr;  // kReportMaxRows sort values
  const BlockRecord* shownBlock_ = nullptr;
  std::uint32_t invertDisplay_ = 0;
  HFONT nameFont_ = nullptr, numberFont_ = nullptr, headerFont_ = nullptr, bigNumberFont_ = nullptr;
  std::int32_t sortSequence_ = 0;
  // The server sort on its way: its order-panel notice (the panel's contract
  // follows a row it moves) and the instrument selected when it was asked.
  std::uint8_t serverSortNotice_ = 0;
  STKPTR serverSortFrom_;
  ViewRequest chartRequest_;  // what Enter opens, kept while the main window copies it
  // Layout and scrolling.
  ScrollBarState vbar_, hbar_;
  RECT vbarRect_{}, hbarRect_{};
  bool barPressed_ = false;
  // A thumb held with the mouse: its bar (0 none), the press offset along the
  // bar and the position when pressed.
  int thumbBar_ = 0, thumbGrab_ = 0, thumbStartPos_ = 0;
  bool layingOut_ = false;   // the vertical bar is held: ScrollTracking
  std::int8_t gridTag_ = 0;  // -1 outside, 0 header, 1 data row pressed
  std::unique_ptr<StockDropTarget> dropTarget_;
};
