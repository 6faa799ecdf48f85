// The quote list as a view of the page: built from the page's record, the
// commands and calls of the main window (a live quote marks its row, a block
// shown, a ranking re-asked, zoom), its messages, what it gives the page and
// the subscription (the instruments of its visible rows), and the rows taken
// from the shown block.
#include "quotes/TReport.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/KaloTabSet.h"
#include "core/MemAlloc.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "net/InfoReplies.h"
#include "pages/PageHost.h"
#include "pages/PaneMessages.h"
#include "pages/TMultiViewMain.h"
#include "platform/clock/TimerTable.h"
#include "platform/files/FileApi.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "quotes/BlockTabPaint.h"
#include "quotes/ColumnSchemes.h"
#include "quotes/QuoteListSettings.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/ReportGrid.h"

namespace {

// WndProc matches wParam against this id, so a WM_TIMER message with another id goes on to the
// base class.
constexpr std::uintptr_t kFlashTimer = 1;
// The limit the message names is the one the tabs keep (the page record's
// 60 tab slots).
constexpr const char* kTooManyTabs = "最多只能同时显示 60 个板块。要添加板块，请先移除一些不使用的板块。  ";
static_assert(kReportMaxTabs == 60);

bool SameInstrument(const STKPTR& a, std::uint8_t market, std::uint16_t index) {
  return a.market == market && a.index == index;
}

// Linear scan over the block's members. A block without a member array counts as holding nothing,
// so a caller needs no check of its own for that.
bool BlockHolds(const BlockRecord& b, const STKPTR& s) {
  if (b.members == nullptr) return false;
  for (int i = 0; i < b.memberCount; ++i)
    if (SameInstrument(s, b.members[i].market, b.members[i].index)) return true;
  return false;
}

bool ValidInstrument(const STKPTR& s) { return !s.IsNone() && s.market < TDataIO::MarketCount(); }

STKPTR NoInstrument() { return STKPTR(255, 255, 0xFFFF); }

}  // namespace

// Builds the view in three stages: the saved pane data is copied into m_Attr and limited, the row
// buffers are allocated, then the grid and tabs are created and wired. The block's rows are not
// shown yet; Attach does that. If the buffers fail, the constructor returns after the second
// stage.
TReport::TReport(const ViewBuildArgs& a) : TChildView(a.page, a.request, a.data, a.history, a.node) {
  setObjectName("Report");
  goToTop_ = 0;
  if (a.request == nullptr) InitViewAttributes(VIEW_REPORT, &m_Attr, a.page->Host()->Resolver());
  m_Attr.kind = VIEW_REPORT;
  if (m_Attr.zoom < 1 || m_Attr.zoom > 10) m_Attr.zoom = 1;

  // The quote list's state comes from the pane data (the page file's copy).
  const MVCDATA_12& d = *m_pData;
  // A stored count above the tab limit is cut, so 75 becomes 60 and the loop below stays inside
  // both block arrays.
  const int blocks = static_cast<int>(std::min<uint32_t>(d.blockCount, kReportMaxTabs));
  m_Attr.blockCount = blocks;
  std::memset(m_Attr.blocks, 0, sizeof(m_Attr.blocks));
  bool listed = false;
  for (int i = 0; i < blocks; ++i) {
    m_Attr.blocks[i] = d.blocks[i];
    listed = listed || d.blocks[i] == d.currentBlock;
  }
  // A current block that is not among the tabs would have no tab to select. With tabs 5 and 9 and
  // a stored current block of 7, block 5 is taken; with no tabs the value is 0.
  m_Attr.currentBlock = listed ? d.currentBlock : (blocks > 0 ? d.blocks[0] : 0);
  // Copies with separate read and write positions, so unknown columns drop out without leaving
  // gaps. If the second of three is rejected, the third lands in slot 1 and the count becomes 2.
  int columns = 0;
  for (uint32_t i = 0; i < std::min<uint32_t>(d.columnCount, 64); ++i)
    if (IsReportColumn(d.columns[i])) m_Attr.columns[columns++] = d.columns[i];
  m_Attr.columnCount = static_cast<uint32_t>(columns);
  m_Attr.sortColumn = IsReportColumn(static_cast<int>(d.sortColumn)) ? d.sortColumn : 0;
  // Despite its name this value is the number of fixed columns, which Attach hands to
  // SetFixedCols. The limit keeps at least one column free to scroll: with 5 columns a stored 7
  // becomes 4. With no columns it is 0, which also avoids the unsigned wrap of columns - 1.
  m_Attr.sortDirection = columns > 0 ? std::min<uint32_t>(d.sortDirection, static_cast<uint32_t>(columns - 1)) : 0;

  // A listed block holds the current instrument.
  if (ValidInstrument(m_Attr.instrument)) {
    TBlockGroup* groups = Blocks();
    // A missing block group or an unknown block id counts as not holding the instrument, so the
    // search below moves on to the next candidate.
    auto holds = [&](int id) {
      const BlockRecord* b = groups != nullptr ? groups->FindBlockById(id) : nullptr;
      return b != nullptr && BlockHolds(*b, m_Attr.instrument);
    };
    // The current block is kept if it holds the instrument. Otherwise the other tabs are tried
    // from left to right, and the first one that holds it becomes current.
    if (!holds(static_cast<int>(m_Attr.currentBlock))) {
      int found = -1;
      for (int i = 0; i < m_Attr.blockCount && found < 0; ++i)
        if (m_Attr.blocks[i] != m_Attr.currentBlock && holds(m_Attr.blocks[i])) found = m_Attr.blocks[i];
      if (found < 0) {
        // No tab holds the instrument, so the block whose id equals its market number is added.
        // With a free slot it goes to the end; with all 60 in use it replaces the last, slot 59.
        found = m_Attr.instrument.market;
        if (m_Attr.blockCount < kReportMaxTabs) {
          m_Attr.blocks[m_Attr.blockCount++] = static_cast<uint16_t>(found);
        } else {
          m_Attr.blocks[kReportMaxTabs - 1] = static_cast<uint16_t>(found);
        }
      }
      m_Attr.currentBlock = static_cast<uint32_t>(found);
    }
  }

  LoadColumnTables(
      PaneColumns{static_cast<int>(m_Attr.columnCount), m_Attr.columns, static_cast<int>(m_Attr.sortDirection)});
  rows_ = static_cast<ReportRow*>(MemAlloc(sizeof(ReportRow) * kReportMaxRows));
  values_ = static_cast<double*>(MemAlloc(sizeof(double) * kReportMaxRows));
  // One byte more than there are rows, because dirty_ is indexed by grid row and grid row 0 is not
  // a data row: rows_[0] belongs to dirty_[1], and the last possible row to
  // dirty_[kReportMaxRows].
  dirty_ = static_cast<std::uint8_t*>(MemAlloc(kReportMaxRows + 1));
  // A failed dirty_ allocation is turned into a null rows_, so that the one Failed() test below
  // covers all three buffers.
  if (dirty_ == nullptr) {
    MemFree(rows_);
    rows_ = nullptr;
  }
  dirtyRows_.reserve(256);
  if (Failed()) {
    // No room for the rows: the view stays empty and answers nothing.
    MemFree(rows_);
    MemFree(values_);
    MemFree(dirty_);
    rows_ = nullptr;
    values_ = nullptr;
    dirty_ = nullptr;
    // grid_ and tabs_ stay null from here on. That is why the view's entry points test Failed()
    // before they touch either; a new method that uses them needs the same test.
    return;
  }
  gridLines_ = QuoteHost().GridLinesChecked() ? 1 : 0;
  invertDisplay_ = static_cast<std::uint32_t>(mkt::ProfileInt("..\\CFG\\SETTING.INI", "Parameter", "InvertDisplay", 0));

  grid_ = std::make_unique<ReportGrid>(this);
  grid_->OnPaintAll = [this](QImage& image) { PaintAll(image); };
  grid_->OnKeyDown2 = [this](QObject*, WPARAM key, bool* handled) { DrawGrid1KeyDown2(key, handled); };
  grid_->OnKeyUp2 = [this](QObject*, WPARAM key, bool* handled) { DrawGrid1KeyUp2(key, handled); };
  grid_->OnKeyDown = [this](WPARAM key, bool* consumed) { DrawGrid1KeyDown(key, consumed); };
  grid_->OnLButtonDown = [this](QObject*, int x, int y, bool* h) { DrawGrid1LButtonDown(x, y, h); };
  grid_->OnLButtonUp = [this](QObject*, int x, int y, bool* h) { DrawGrid1LButtonUp(x, y, h); };
  grid_->OnRButtonDown = [this](QObject*, int x, int y, bool* h) { DrawGrid1RButtonDown(x, y, h); };
  grid_->OnDblClick = [this](int x, int y) { DrawGrid1DblClick(x, y); };
  grid_->OnMouseMove = [this](WPARAM keys, int x, int y) { DrawGrid1MouseMove(keys, x, y); };
  grid_->OnColumnMoved = [this](int from, int to) { DrawGrid1ColumnMoved(from, to); };
  grid_->show();
  tabs_ = std::make_unique<controls::TKaloTabSet>(this);
  tabs_->OnDrawBackGround = [this](QObject*, HDC dc, RECT* r) {
    quotes::PaintBlockTabBackground(dc, *r, TabColours());
  };
  tabs_->OnDrawItem = [this](QObject*, HDC dc, RECT* r, const QString& caption, bool selected, bool hot) {
    quotes::PaintBlockTab(dc, *r, platform::GbkFromQString(caption), selected, hot, TabColours());
  };
  tabs_->OnLButtonDown = [this](QObject*, int index, int offset) {
    if (index < 0) return false;
    TabsLButtonDown(index, offset);
    return true;
  };
  // Clearing allow vetoes the switch, so TabsChanging can keep the present tab selected.
  tabs_->OnChange = [this](QObject*, int index, bool* allow) {
    if (!TabsChanging(index, true)) *allow = false;
  };
  tabs_->show();

  ApplyDisplaySettings();
  // Not the same thing as m_Attr.sortDirection, which holds the fixed column count.
  sortDirection_ = 1;
  // Numbers the ranking requests. It is raised before SortRows, and UM_RANKING_READY uses an
  // answer only if it carries the current number.
  sortSequence_ = 0;
  ApplyHotkeyCaptions();
  SetTimer(Handle(), kFlashTimer, 100, nullptr);
  FormResize();
}

// The timer and the drop registration are tied to window handles, so both are ended while the
// windows still exist. The registration is also revoked before the drop target object is released.
TReport::~TReport() {
  if (Handle() != 0) KillTimer(Handle(), kFlashTimer);
  if (dropTarget_ != nullptr && grid_ != nullptr && grid_->Handle() != 0) RevokeDragDrop(grid_->Handle());
  dropTarget_.reset();
  MemFree(rows_);
  MemFree(values_);
  MemFree(dirty_);
  DeleteFonts();
  grid_.reset();
  tabs_.reset();
}

const GridModel& TReport::Model() const { return grid_->model; }
const QImage& TReport::GridImage() const { return grid_->Image(); }

TBlockGroup* TReport::Blocks() const { return QuoteHost().Blocks(); }

ColumnScheme* TReport::SchemeOfShownBlock() const {
  ColumnSchemeTable* table = ColumnSchemes();
  return table != nullptr ? &table->schemes[ColumnSchemeForBlock(shownBlock_)] : nullptr;
}

int TReport::HighlightedTab() const { return tabs_ ? tabs_->TabIndex() : -1; }

// True only when some view is maximised and it is not this one. This view's rows are then hidden,
// so AddWatchedStocks adds nothing and the repeated re-sort in HandleCommand is skipped.
bool TReport::OtherPaneMaximised() const {
  const TMultiViewChild* max = m_pPage->MaximisedView();
  return max != nullptr && max != this;
}

// Posted rather than sent, so the main window collects the visible rows after the present handler
// has finished changing them.
void TReport::PostResubscribe() {
  const HWND main = m_pPage->Host()->MainWindow();
  if (main != 0) PostMessage(main, UM_RESUBSCRIBE, 0, 0);
}

void TReport::ClearOrderContract() { QuoteHost().SelectOrderContract(NoInstrument()); }

// ---- view operations

int TReport::HandleCommand(int code, STKPTR s, int arg1, std::intptr_t arg2) {
  // The result is 1 on every path, also for a failed view, an unknown code or an instrument that
  // is not listed.
  if (Failed()) return 1;
  switch (code) {
    case 0: {
      const int row = FindRow(s);
      if (row < 0) break;
      // A zero arg2 leaves the earlier flags and stamp alone, but the row is still queued for
      // repainting below.
      if (arg2 != 0) {
        rows_[row].flags = static_cast<std::uint32_t>(arg2);
        rows_[row].stamp = flashCounter_;
      }
      // Painted at the next tick: a burst of quotes for one row costs one repaint.
      const int r = row + 1;
      // Only rows in or just below the window are queued: with top row 5 and 20 visible rows, that
      // is rows 5 to 25. The dirty_ byte keeps a row from entering dirtyRows_ twice before it is
      // painted.
      const GridModel& g = grid_->model;
      if (r >= g.TopRow() && r <= g.TopRow() + g.VisibleRowCount() && !dirty_[r]) {
        dirty_[r] = 1;
        dirtyRows_.push_back(r);
      }
      break;
    }
    case 1:
      if (!ShowBlockTab(arg1 & 0xFFFF, false)) {
        ::MessageBox(Handle(), kTooManyTabs, "提示", MB_ICONINFORMATION);
        break;
      }
      // The sort column, when the second argument is one (callers that show
      // an instrument pass the address of their request there instead).
      if (arg2 >= 0 && arg2 < kReportColumnCount) m_Attr.sortColumn = static_cast<uint32_t>(arg2);
      // Raised before sorting, so an answer still on its way for the previous block or column no
      // longer matches and is dropped.
      ++sortSequence_;
      SortRows(1);
      if (m_Attr.sortColumn == 0 || m_Attr.sortColumn == 1 || m_Attr.sortColumn == 9) grid_->PaintAll();
      break;
    case 8:
      if (arg1 == 0) {
        // Short of the last row, a page-down key press and release are posted to the grid, so the
        // step takes the same path as a real key. On the last row a page down could go no further,
        // so the move is made directly and the subscription renewed here.
        if (grid_->model.Row() != grid_->model.RowCount() - 1) {
          PostMessage(grid_->Handle(), WM_KEYDOWN, VK_NEXT, 0);
          PostMessage(grid_->Handle(), WM_KEYUP, VK_NEXT, 0);
        } else {
          UserMove(1, 1);
          PostResubscribe();
        }
      } else if (arg1 == 1) {
        // Columns 0, 1 and 9 are left out of this repeat; they are the same three that command 1
        // paints at once after sorting.
        const int col = static_cast<int>(m_Attr.sortColumn);
        if (!OtherPaneMaximised() && col > 1 && col != 9 && QuoteHost().InfoRequests() != nullptr) {
          ++sortSequence_;
          SortRows(1);
        }
      } else if (arg1 == 2) {
        RefreshQuickChange();
      }
      break;
    case 10: {
      const BlockRecord* b = Blocks() != nullptr ? Blocks()->FindBlockById(arg1) : nullptr;
      if (b == nullptr) break;
      for (int i = 0; i < tabCount_; ++i) {
        if (tabBlocks_[i] != arg1) continue;
        // The text is GBK and may start with a '^' mark, which is removed before the caption is
        // converted to UTF-8 for the tab.
        std::string caption = TabCaption(*b);
        if (!caption.empty() && caption[0] == '^') caption.erase(0, 1);
        tabs_->Tabs[i] = platform::GbkToUtf8(caption).c_str();
        tabs_->update();
        break;
      }
      if (shownBlock_ == b) TabsChange(false);  // the block reloaded, no tab chosen
      break;
    }
    // Only the sign of arg1 counts, and each command moves one step within 1 to 10. At either end
    // nothing changes, so the fonts and columns are not rebuilt.
    case 15: {
      const int before = m_Attr.zoom;
      if (arg1 > 0 && m_Attr.zoom < 10) ++m_Attr.zoom;
      if (arg1 < 0 && m_Attr.zoom > 1) --m_Attr.zoom;
      if (m_Attr.zoom == before) break;
      MakeFonts();
      SetupColumns();
      SelectRow(grid_->model.Row());
      UpdateVScrollBar();
      UpdateHScrollBar();
      grid_->PaintAll();
      break;
    }
    default:
      break;
  }
  return 1;
}

// The order matters: the tabs must exist before one can be selected, TabsChange brings in the
// block, and the selection, the sort and the subscription then work on its rows.
void TReport::Attach() {
  if (Failed()) return;
  RegisterDropTarget();
  BuildTabs();
  grid_->model.SetColCount(static_cast<int>(m_Attr.columnCount));
  grid_->model.SetFixedCols(static_cast<int>(m_Attr.sortDirection));
  int first = -1;
  for (int i = 0; i < tabCount_ && first < 0; ++i)
    if (tabBlocks_[i] == m_Attr.currentBlock) first = i;
  if (first < 0 && tabCount_ > 0) first = 0;
  if (first >= 0) {
    tabs_->SetTabIndex(first);
    TabsChange();
  }
  SetupColumns();
  PlaceSelection();
  // Grid rows start at 1 for data while rows_ starts at 0, hence the - 1. An empty block keeps the
  // instrument it had.
  if (rowCount_ > 0) m_Attr.instrument = RowInstrument(rows_[grid_->model.Row() - 1]);
  if (IsActiveView()) QuoteHost().SelectOrderContract(m_Attr.instrument);
  ++sortSequence_;
  SortRows(1);
  grid_->PaintAll();
  PostResubscribe();
}

void TReport::ApplyDisplaySettings() {
  if (Failed()) return;
  MakeFonts();
  // The constructor calls this before a block is shown; the columns are then set up later, by
  // Attach.
  if (shownBlock_ != nullptr) SetupColumns();
  UpdateHScrollBar();
  SelectRow(grid_->model.Row());
  grid_->PaintAll();
  TChildView::ApplyDisplaySettings();
}

// Appends to a list that may already hold entries, so each row is checked against it first.
// Nothing is added once it has 256 entries. The range runs one row past the visible count, limited
// to the grid's last row.
void TReport::AddWatchedStocks(EArray<STKMS>* list) {
  if (Failed() || list == nullptr || OtherPaneMaximised()) return;
  const GridModel& g = grid_->model;
  const int last = std::min(g.TopRow() + g.VisibleRowCount(), g.RowCount() - 1);
  for (int r = g.TopRow(); r <= last && list->GetCount() < 256; ++r) {
    if (r - 1 >= rowCount_) break;
    const ReportRow& row = rows_[r - 1];
    bool known = false;
    for (int i = 0; i < list->GetCount() && !known; ++i) {
      const STKMS e = list->GetItem(i);
      known = e.market == row.market && e.index == row.index;
    }
    // An instrument without market rights keeps its row in the list but is not subscribed.
    if (known || !QuoteHost().HasMarketRight(row.market, row.cls)) continue;
    list->Add(STKMS{row.market, row.index});
  }
}

void TReport::ApplyHotkeyCaptions() { TChildView::ApplyHotkeyCaptions(); }

void TReport::SyncTradeContract() { QuoteHost().SelectOrderContract(m_Attr.instrument); }

void TReport::UpdateFrameTools() { QuoteHost().PressReportTool(); }

// Writes back the state that the constructor reads. A failed view returns early and leaves the
// page's copy as it was.
void TReport::CollectLiveState(MVCDATA_12* data) {
  if (Failed()) return;
  m_Attr.currentRow = grid_->model.TopRow();
  data->blockCount = static_cast<uint32_t>(std::clamp(m_Attr.blockCount, 0, kReportMaxTabs));
  data->currentBlock = m_Attr.currentBlock;
  for (int i = 0; i < kReportMaxTabs; ++i) data->blocks[i] = m_Attr.blocks[i];
  data->columnCount = std::min<uint32_t>(m_Attr.columnCount, 64);
  std::memcpy(data->columns, m_Attr.columns, sizeof(data->columns));
  data->sortColumn = m_Attr.sortColumn;
  data->sortDirection = m_Attr.sortDirection;
}

LRESULT TReport::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (Failed()) return TChildView::WndProc(msg, wParam, lParam);
  switch (msg) {
    case WM_TIMER:
      if (wParam == kFlashTimer) {
        Timer1Timer();
        return 0;
      }
      break;
    case UM_RANKING_READY: {
      // The low word of wParam names the answer file, so 17 means 17.tmp in the temp folder.
      // lParam carries the request number: if 7 arrives when sortSequence_ is 8, the file is not
      // read. It is deleted in both cases, or stale answers would pile up.
      const std::string path = QuoteHost().TempFolder() + std::to_string(LOWORD(wParam)) + ".tmp";
      if (static_cast<std::int32_t>(lParam) == sortSequence_) ReadSortSnapshot(path);
      platform::DeleteFilePath(path);
      return 0;
    }
    case UM_REPORT_RELOAD:
      ReloadAndSort(static_cast<int>(wParam));
      return 0;
    case UM_STOCK_DROPPED: {
      Activate();
      const POINT at = UnpackDropPoint(lParam);
      return ImportDroppedInstrument(static_cast<std::uint32_t>(wParam), at.x, at.y);
    }
    case WM_SIZE: {
      const LRESULT r = TChildView::WndProc(msg, wParam, lParam);
      FormResize();
      return r;
    }
    case WM_SETFOCUS:
      // The key handlers are attached to the grid, so the view passes the keyboard focus on to it.
      SetFocus(grid_->Handle());
      return 0;
    case WM_PAINT: {
      const LRESULT r = TChildView::WndProc(msg, wParam, lParam);
      // Drawn after the base class has handled the message, so its painting cannot cover the
      // panels.
      PaintPanels();
      return r;
    }
    case WM_LBUTTONDOWN: {
      int bar = 0;
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      const int code = ScrollCodeAt(x, y, &bar);
      if (code < 0 && bar == 0) break;
      // Scrolling with the bar holds the subscription until the release.
      if (bar == 2) {
        // Set for the vertical bar only: sideways scrolling does not change which rows are
        // visible, and the subscription follows the rows.
        QuoteLists().scrollTracking = 1;
        barPressed_ = true;
      }
      if (code < 0) {  // on the thumb: it follows the mouse until the release
        thumbBar_ = bar;
        // The grab point and starting position stay fixed during the drag. Each move is measured
        // from the grab point rather than from the previous move, so rounding does not add up.
        thumbGrab_ = bar == 2 ? y : x;
        thumbStartPos_ = bar == 2 ? vbar_.pos : hbar_.pos;
        SetCapture(Handle());
        return 0;
      }
      int pos = bar == 2 ? vbar_.pos : hbar_.pos;
      if (bar == 2) {
        ScrollBar2Scroll(code, &pos);
      } else {
        ScrollBar1Scroll(code, &pos);
      }
      PaintPanels();
      return 0;
    }
    case WM_MOUSEMOVE:
      if (thumbBar_ != 0) {
        // With the mouse captured, positions left of or above the window arrive as well. The cast
        // to short restores their sign: 65531 in the word becomes -5.
        const int at = thumbBar_ == 2 ? static_cast<short>(HIWORD(lParam)) : static_cast<short>(LOWORD(lParam));
        int pos = ThumbDragPosition(thumbBar_, at - thumbGrab_);
        (thumbBar_ == 2 ? vbar_ : hbar_).pos = pos;
        if (thumbBar_ == 2) {
          ScrollBar2Scroll(5, &pos);
        } else {
          ScrollBar1Scroll(5, &pos);
        }
        PaintPanels();
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the button release may never arrive here; the drag is
      // ended now.
      if (thumbBar_ != 0 && static_cast<HWND>(lParam) != Handle()) EndThumbDrag();
      break;
    case WM_LBUTTONUP:
      if (thumbBar_ != 0) EndThumbDrag();
      // Separate from the thumb state, since a press on another part of the vertical bar also sets
      // it. The shared flag is cleared before the resubscribe message is posted.
      if (barPressed_) {
        barPressed_ = false;
        QuoteLists().scrollTracking = 0;
        PostResubscribe();
      }
      break;
    default:
      break;
  }
  return TChildView::WndProc(msg, wParam, lParam);
}

void TReport::Call(ViewCall call, std::int64_t arg) {
  if (Failed()) return;
  switch (call) {
    case ViewCall::kRepaintGrid:
      grid_->PaintAll();
      break;
    case ViewCall::kSetGridLines:
      gridLines_ = arg != 0 ? 1 : 0;
      grid_->PaintAll();
      break;
    case ViewCall::kClearWheelScrolling:
      wheelScrolling_ = false;
      break;
    case ViewCall::kLocateStock:
      LocateStock(static_cast<std::uint32_t>(arg));
      break;
    case ViewCall::kRemoveBlockTab:
      RemoveBlockTab(static_cast<int>(arg));
      break;
    default:
      break;
  }
}

void TReport::RunHandler(ViewHandler handler) {
  if (Failed()) return;
  // At least two tabs are required, so closing one leaves another to show.
  if (handler == ViewHandler::kCloseBlockTab && tabCount_ >= 2) {
    RemoveBlockTab(static_cast<int>(m_Attr.currentBlock));
  } else if (handler == ViewHandler::kAddBlockTab) {
    // Checked before the chooser opens, so the user does not pick a block that cannot be added.
    if (tabCount_ >= kReportMaxTabs) {
      ::MessageBox(Handle(), kTooManyTabs, "提示", MB_ICONINFORMATION);
      return;
    }
    // The flag is raised just for the time the chooser is open. A negative id means there is no
    // block to show.
    QuoteHost().SetModalFlag(true);
    const int id = QuoteHost().ChooseBlock(Handle(), "选择板块", kBlockMarket, kBlockUser);
    QuoteHost().SetModalFlag(false);
    if (id >= 0) ShowBlockTab(id, false);
  }
}

InstrumentList TReport::HandOver() const {
  InstrumentList list;
  if (Failed()) return list;
  // The list is a separate, constant copy, so later sorting or a block change here does not alter
  // what was handed over. The position is zero-based: grid row 1 gives 0.
  list.items = std::make_shared<const std::vector<STKPTR>>(Rows());
  list.position = grid_->model.Row() - 1;
  return list;
}

std::vector<STKPTR> TReport::Rows() const {
  std::vector<STKPTR> out;
  if (Failed()) return out;
  out.reserve(static_cast<std::size_t>(rowCount_));
  for (int i = 0; i < rowCount_; ++i) out.push_back(RowInstrument(rows_[i]));
  return out;
}

int TReport::CurrentGridRow() const { return Failed() ? 0 : grid_->model.Row(); }

void TReport::ShowBlockTab(int blockId) {
  if (!ShowBlockTab(blockId, false)) ::MessageBox(Handle(), kTooManyTabs, "提示", MB_ICONINFORMATION);
}

void TReport::SetCurrentBoard(int blockId) { ShowBlockTab(blockId, true); }

HWND TReport::Grid() const { return grid_ ? grid_->Handle() : 0; }

// ---- rows of the shown block

int TReport::FindRow(const STKPTR& s) const {
  // Returns the index into rows_, not the grid row, which is one higher. The scan runs from the
  // start for each live quote.
  for (int i = 0; i < rowCount_; ++i)
    if (SameInstrument(s, rows_[i].market, rows_[i].index)) return i;
  return -1;
}

void TReport::FillRowsFromBlock() {
  rowCount_ = 0;
  if (shownBlock_ == nullptr || shownBlock_->members == nullptr) return;
  // Members beyond kReportMaxRows are left out, since rows_ has room for no more.
  rowCount_ = std::min<int>(shownBlock_->memberCount, kReportMaxRows);
  for (int i = 0; i < rowCount_; ++i) {
    // A raw byte copy: the block's member records must begin with the same layout as ReportRow and
    // be at least as large. Changing either type alone breaks this.
    std::memcpy(&rows_[i], &shownBlock_->members[i], sizeof(ReportRow));
    // Cleared after the copy, so a freshly loaded row carries no change marks until a live quote
    // sets them.
    rows_[i].stamp = 0;
    rows_[i].flags = 0;
  }
}
