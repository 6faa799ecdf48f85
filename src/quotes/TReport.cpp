#include "quotes/TReport.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/KaloTabSet.h"
#include "core/MemAlloc.h"
#include "market/ProfileAccess.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "net/InfoReplies.h"
#include "pages/PageHost.h"
#include "pages/PaneMessages.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "platform/clock/TimerTable.h"
#include "platform/files/FileApi.h"
#include "platform/menus/Menu.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"
#include "quotes/BlockSteps.h"
#include "quotes/BlockTabPaint.h"
#include "quotes/CellCanvas.h"
#include "quotes/ColumnSchemes.h"
#include "quotes/QuoteFields.h"
#include "quotes/QuoteListSettings.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/ReportGrid.h"

namespace {

constexpr std::uintptr_t kFlashTimer = 1;
constexpr int kToolPanelHeight = 22;
constexpr int kVBarWidth = 17;
constexpr int kHBarPanelWidth = 60;
// The limit the message names is the one the tabs keep (the page record's
// 60 tab slots).
constexpr const char* kTooManyTabs = "最多只能同时显示 60 个板块。要添加板块，请先移除一些不使用的板块。  ";
static_assert(kReportMaxTabs == 60);

bool SameInstrument(const STKPTR& a, std::uint8_t market, std::uint16_t index) {
  return a.market == market && a.index == index;
}

bool BlockHolds(const BlockRecord& b, const STKPTR& s) {
  if (b.members == nullptr) return false;
  for (int i = 0; i < b.memberCount; ++i)
    if (SameInstrument(s, b.members[i].market, b.members[i].index)) return true;
  return false;
}

bool ValidInstrument(const STKPTR& s) { return !s.IsNone() && s.market < TDataIO::MarketCount(); }

STKPTR NoInstrument() { return STKPTR(255, 255, 0xFFFF); }

}  // namespace

int FlashAge(std::uint16_t counter, std::uint16_t stamp) {
  // In int: 16-bit arithmetic would wrap at 65536, not at the counter's 65000.
  return ((static_cast<int>(counter) - static_cast<int>(stamp)) % kFlashModulo + kFlashModulo) % kFlashModulo;
}

TReport::TReport(const ViewBuildArgs& a) : TChildView(a.page, a.request, a.data, a.history, a.node) {
  setObjectName("Report");
  goToTop_ = 0;
  if (a.request == nullptr) InitViewAttributes(VIEW_REPORT, &m_Attr, a.page->Host()->Resolver());
  m_Attr.kind = VIEW_REPORT;
  if (m_Attr.zoom < 1 || m_Attr.zoom > 10) m_Attr.zoom = 1;

  // The quote list's state comes from the pane data (the page file's copy).
  const MVCDATA_12& d = *m_pData;
  const int blocks = static_cast<int>(std::min<uint32_t>(d.blockCount, kReportMaxTabs));
  m_Attr.blockCount = blocks;
  std::memset(m_Attr.blocks, 0, sizeof(m_Attr.blocks));
  bool listed = false;
  for (int i = 0; i < blocks; ++i) {
    m_Attr.blocks[i] = d.blocks[i];
    listed = listed || d.blocks[i] == d.currentBlock;
  }
  m_Attr.currentBlock = listed ? d.currentBlock : (blocks > 0 ? d.blocks[0] : 0);
  int columns = 0;
  for (uint32_t i = 0; i < std::min<uint32_t>(d.columnCount, 64); ++i)
    if (IsReportColumn(d.columns[i])) m_Attr.columns[columns++] = d.columns[i];
  m_Attr.columnCount = static_cast<uint32_t>(columns);
  m_Attr.sortColumn = IsReportColumn(static_cast<int>(d.sortColumn)) ? d.sortColumn : 0;
  m_Attr.sortDirection = columns > 0 ? std::min<uint32_t>(d.sortDirection, static_cast<uint32_t>(columns - 1)) : 0;

  // A listed block holds the current instrument.
  if (ValidInstrument(m_Attr.instrument)) {
    TBlockGroup* groups = Blocks();
    auto holds = [&](int id) {
      const BlockRecord* b = groups != nullptr ? groups->FindBlockById(id) : nullptr;
      return b != nullptr && BlockHolds(*b, m_Attr.instrument);
    };
    if (!holds(static_cast<int>(m_Attr.currentBlock))) {
      int found = -1;
      for (int i = 0; i < m_Attr.blockCount && found < 0; ++i)
        if (m_Attr.blocks[i] != m_Attr.currentBlock && holds(m_Attr.blocks[i])) found = m_Attr.blocks[i];
      if (found < 0) {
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
  dirty_ = static_cast<std::uint8_t*>(MemAlloc(kReportMaxRows + 1));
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
  tabs_->OnChange = [this](QObject*, int index, bool* allow) {
    if (!TabsChanging(index, true)) *allow = false;
  };
  tabs_->show();

  ApplyDisplaySettings();
  sortDirection_ = 1;
  sortSequence_ = 0;
  ApplyHotkeyCaptions();
  SetTimer(Handle(), kFlashTimer, 100, nullptr);
  FormResize();
}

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

bool TReport::OtherPaneMaximised() const {
  const TMultiViewChild* max = m_pPage->MaximisedView();
  return max != nullptr && max != this;
}

void TReport::PostResubscribe() {
  const HWND main = m_pPage->Host()->MainWindow();
  if (main != 0) PostMessage(main, UM_RESUBSCRIBE, 0, 0);
}

void TReport::ClearOrderContract() { QuoteHost().SelectOrderContract(NoInstrument()); }

// ---- view operations

int TReport::HandleCommand(int code, STKPTR s, int arg1, std::intptr_t arg2) {
  if (Failed()) return 1;
  switch (code) {
    case 0: {
      const int row = FindRow(s);
      if (row < 0) break;
      if (arg2 != 0) {
        rows_[row].flags = static_cast<std::uint32_t>(arg2);
        rows_[row].stamp = flashCounter_;
      }
      // Painted at the next tick: a burst of quotes for one row costs one repaint.
      const int r = row + 1;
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
      ++sortSequence_;
      SortRows(1);
      if (m_Attr.sortColumn == 0 || m_Attr.sortColumn == 1 || m_Attr.sortColumn == 9) grid_->PaintAll();
      break;
    case 8:
      if (arg1 == 0) {
        if (grid_->model.Row() != grid_->model.RowCount() - 1) {
          PostMessage(grid_->Handle(), WM_KEYDOWN, VK_NEXT, 0);
          PostMessage(grid_->Handle(), WM_KEYUP, VK_NEXT, 0);
        } else {
          UserMove(1, 1);
          PostResubscribe();
        }
      } else if (arg1 == 1) {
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
        std::string caption = TabCaption(*b);
        if (!caption.empty() && caption[0] == '^') caption.erase(0, 1);
        tabs_->Tabs[i] = platform::GbkToUtf8(caption).c_str();
        tabs_->update();
        break;
      }
      if (shownBlock_ == b) TabsChange();
      break;
    }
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
  if (rowCount_ > 0) m_Attr.instrument = RowInstrument(rows_[grid_->model.Row() - 1]);
  if (IsActiveView()) QuoteHost().SelectOrderContract(m_Attr.instrument);
  ++sortSequence_;
  SortRows(1);
  grid_->PaintAll();
  PostResubscribe();
}

void TReport::MakeFonts() {
  DeleteFonts();
  ForgetShownCells();  // new fonts may take the old ones' addresses
  const int step = m_Attr.zoom - 1;
  nameFont_ = CreateSchemeFont(12, step, false);
  numberFont_ = CreateSchemeFont(13, step, false);
  headerFont_ = CreateSchemeFont(14, step, false);
  bigNumberFont_ = CreateSchemeFont(13, step + QuoteLists().bsZoom2, true);
  // The selected row grows to hold the enlarged bid and ask figures.
  QuoteListSettings& q = QuoteLists();
  if (q.bsZoom2 > 0) {
    const int others =
        std::max({TextSize(nameFont_, "字").cy, TextSize(headerFont_, "字").cy, TextSize(numberFont_, "8").cy});
    q.selectedRowScale = static_cast<float>(TextSize(bigNumberFont_, "8").cy + 8) / static_cast<float>(others + 6);
  } else {
    q.selectedRowScale = 1.0f;
  }
}

void TReport::DeleteFonts() {
  for (HFONT* f : {&nameFont_, &numberFont_, &headerFont_, &bigNumberFont_}) {
    if (*f != nullptr) DeleteObject(*f);
    *f = nullptr;
  }
}

void TReport::ApplyDisplaySettings() {
  if (Failed()) return;
  MakeFonts();
  if (shownBlock_ != nullptr) SetupColumns();
  UpdateHScrollBar();
  SelectRow(grid_->model.Row());
  grid_->PaintAll();
  TChildView::ApplyDisplaySettings();
}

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
    if (known || !QuoteHost().HasMarketRight(row.market, row.cls)) continue;
    list->Add(STKMS{row.market, row.index});
  }
}

void TReport::ApplyHotkeyCaptions() { TChildView::ApplyHotkeyCaptions(); }

void TReport::SyncTradeContract() { QuoteHost().SelectOrderContract(m_Attr.instrument); }

void TReport::UpdateFrameTools() { QuoteHost().PressReportTool(); }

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
      SetFocus(grid_->Handle());
      return 0;
    case WM_PAINT: {
      const LRESULT r = TChildView::WndProc(msg, wParam, lParam);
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
        QuoteLists().scrollTracking = 1;
        barPressed_ = true;
      }
      if (code < 0) {  // on the thumb: it follows the mouse until the release
        thumbBar_ = bar;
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
      if (thumbBar_ != 0 && static_cast<HWND>(lParam) != Handle()) EndThumbDrag();
      break;
    case WM_LBUTTONUP:
      if (thumbBar_ != 0) EndThumbDrag();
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
  if (handler == ViewHandler::kCloseBlockTab && tabCount_ >= 2) {
    RemoveBlockTab(static_cast<int>(m_Attr.currentBlock));
  } else if (handler == ViewHandler::kAddBlockTab) {
    if (tabCount_ >= kReportMaxTabs) {
      ::MessageBox(Handle(), kTooManyTabs, "提示", MB_ICONINFORMATION);
      return;
    }
    QuoteHost().SetModalFlag(true);
    const int id = QuoteHost().ChooseBlock(Handle(), "选择板块", kBlockMarket, kBlockUser);
    QuoteHost().SetModalFlag(false);
    if (id >= 0) ShowBlockTab(id, false);
  }
}

void TReport::AddToBlock(int blockId) {
  GridModel& g = grid_->model;
  TBlockGroup* blocks = Blocks();
  const BlockRecord* b = blocks != nullptr ? blocks->FindBlockById(blockId) : nullptr;
  if (Failed() || b == nullptr || b->members == nullptr || g.Row() < 1 || g.Row() > rowCount_) return;
  const STKPTR s = RowInstrument(rows_[g.Row() - 1]);
  AddToUserBlock(*blocks, blockId, s);
  QuoteHost().NotifyViews(10, s, blockId, 0);
}

void TReport::RemoveBlockTab(int blockId) {
  int at = -1;
  for (int i = 0; i < tabCount_ && at < 0; ++i)
    if (tabBlocks_[i] == blockId) at = i;
  if (at < 0) return;
  if (tabCount_ < 2) {
    // The only tab's block is gone: the first of the system's blocks takes it.
    std::string first = mkt::ProfileString("..\\CFG\\SETTING.INI", "PARAMETER", "SysBlocks",
                                           platform::GBK("上海期货 大连商品 郑州商品 美汇 上海黄金 LME"));
    first = first.substr(0, first.find(' '));
    const BlockRecord* b = Blocks() != nullptr ? Blocks()->FindBlockByName(first.c_str()) : nullptr;
    const int id = b != nullptr ? b->id : 0;
    const BlockRecord* shown = Blocks() != nullptr ? Blocks()->FindBlockById(id) : nullptr;
    tabBlocks_[0] = static_cast<std::uint16_t>(id);
    m_Attr.blocks[0] = static_cast<std::uint16_t>(id);
    m_Attr.currentBlock = static_cast<std::uint32_t>(id);
    tabCount_ = 1;
    m_Attr.blockCount = 1;
    const std::string caption = shown != nullptr ? TabCaption(*shown) : std::string();
    const QString text =
        QString::fromStdString(platform::GbkToUtf8(caption.empty() || caption[0] != '^' ? caption : caption.substr(1)));
    if (tabs_->Tabs.isEmpty())
      tabs_->Tabs.append(text);
    else
      tabs_->Tabs[0] = text;
    tabs_->SetTabIndex(0);
    TabsChange();
    return;
  }
  std::memmove(&tabBlocks_[at], &tabBlocks_[at + 1],
               sizeof(tabBlocks_[0]) * static_cast<std::size_t>(tabCount_ - at - 1));
  std::memmove(&m_Attr.blocks[at], &m_Attr.blocks[at + 1],
               sizeof(m_Attr.blocks[0]) * static_cast<std::size_t>(tabCount_ - at - 1));
  --tabCount_;
  m_Attr.blockCount = tabCount_;
  tabs_->Tabs.removeAt(at);
  const bool shown = at == shownTab_;
  const int next = std::min(at > 0 ? at - 1 : 0, tabCount_ - 1);
  tabs_->SetTabIndex(shown ? next : (shownTab_ > at ? shownTab_ - 1 : shownTab_));
  if (shown) {
    TabsChange();
  } else {
    shownTab_ = tabs_->TabIndex();
    tabs_->update();
  }
}

InstrumentList TReport::HandOver() const {
  InstrumentList list;
  if (Failed()) return list;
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

bool TReport::SortAfterReconnect() {
  const int column = static_cast<int>(m_Attr.sortColumn);
  if (Failed() || column == 0 || column == 1 || column == 9 || column == 30 || column == 31) return false;
  ++sortSequence_;
  SortRows(1);
  return true;
}

void TReport::ReloadAndSort(int column) {
  goToTop_ = 1;
  sortDirection_ = 1;
  m_Attr.sortColumn = static_cast<uint32_t>(column);
  ++sortSequence_;
  SortRows(1);
}

// ---- rows and selection

int TReport::FindRow(const STKPTR& s) const {
  for (int i = 0; i < rowCount_; ++i)
    if (SameInstrument(s, rows_[i].market, rows_[i].index)) return i;
  return -1;
}

int TReport::SelectedHeight() const {
  return static_cast<int>(grid_->model.DefaultRowHeight() * QuoteLists().selectedRowScale);
}

void TReport::SelectRow(int gridRow) {
  GridModel& g = grid_->model;
  gridRow = std::clamp(gridRow, 1, g.RowCount() - 1);
  g.SetRow(gridRow);
  g.SetTallRow(gridRow, SelectedHeight());
  if (gridRow - 1 < rowCount_) m_Attr.instrument = RowInstrument(rows_[gridRow - 1]);
}

void TReport::FillRowsFromBlock() {
  rowCount_ = 0;
  if (shownBlock_ == nullptr || shownBlock_->members == nullptr) return;
  rowCount_ = std::min<int>(shownBlock_->memberCount, kReportMaxRows);
  for (int i = 0; i < rowCount_; ++i) {
    std::memcpy(&rows_[i], &shownBlock_->members[i], sizeof(ReportRow));
    rows_[i].stamp = 0;
    rows_[i].flags = 0;
  }
}

void TReport::PlaceSelection() {
  GridModel& g = grid_->model;
  g.SetRowCount(std::max(rowCount_ + 1, 2));
  const int k = FindRow(m_Attr.instrument);
  if (goToTop_ || k < 0) {
    goToTop_ = 0;
    SelectRow(1);
    g.SetTopRow(1);
    return;
  }
  SelectRow(k + 1);
  const int n = rowCount_, v = g.VisibleRowCount();
  const int lower = std::max(1, k + 1 - v);
  int top;
  if (v >= n) {
    top = 1;
  } else {
    top = k + 1 - v / 3;
    if (top < 1) {
      top = 1;
    } else if (top + v > n) {
      top = n - v + 1;
    }
  }
  const int saved = m_Attr.currentRow;
  if (saved >= lower && saved <= top) top = saved;
  g.SetTopRow(top);
}

void TReport::UserMove(int gridRow, int topRow) {
  GridModel& g = grid_->model;
  const int oldRow = g.Row(), oldTop = g.TopRow();
  g.SetTallRow(-1, g.DefaultRowHeight());
  SelectRow(gridRow);
  g.SetTopRow(topRow);
  AfterUserMove(oldRow, oldTop);
}

void TReport::AfterUserMove(int oldRow, int oldTop, bool tellOrderPanel) {
  GridModel& g = grid_->model;
  if (g.TopRow() == oldTop) {
    RepaintRow(oldRow, true);
    RepaintRow(g.Row(), true);
  } else {
    grid_->PaintAll();
    TopLeftChanged();
  }
  if (tellOrderPanel && IsActiveView()) QuoteHost().SelectOrderContract(m_Attr.instrument);
}

void TReport::TopLeftChanged() {
  UpdateVScrollBar();
  UpdateHScrollBar();
  if (QuoteLists().scrollTracking == 0) PostResubscribe();
}

void TReport::RepaintRow(int r, bool onlyIfVisible) {
  std::optional<CellCanvas> canvas;
  RepaintRowOn(canvas, r, onlyIfVisible);
}

void TReport::RepaintRowOn(std::optional<CellCanvas>& canvas, int r, bool onlyIfVisible) {
  GridModel& g = grid_->model;
  if (r < 1 || r >= g.RowCount()) return;
  if (onlyIfVisible && (r < g.TopRow() || r > g.TopRow() + g.VisibleRowCount())) return;
  if (r < g.TopRow()) return;
  QImage& image = grid_->Image();
  if (image.isNull()) return;
  if (!canvas) canvas.emplace(image);
  PaintRow(*canvas, r, true);
  const RECT first = g.CellRect(g.FixedCols() > 0 ? 0 : g.LeftCol(), r);
  grid_->ShowRect(RECT{0, first.top, g.ClientWidth(), first.bottom});
}

void TReport::PaintDirtyRows() {
  std::optional<CellCanvas> canvas;
  for (int r : dirtyRows_) {
    dirty_[r] = 0;
    RepaintRowOn(canvas, r, true);
  }
  dirtyRows_.clear();
}

void TReport::ForgetDirtyRows() {
  for (int r : dirtyRows_) dirty_[r] = 0;
  dirtyRows_.clear();
}

bool TReport::IsRowFlashing(ReportRow& row) const {
  if (FlashAge(flashCounter_, row.stamp) < kFlashTicks) return true;
  row.flags = 0;
  return false;
}

bool TReport::IsCellFlashing(int column, ReportRow& row) const {
  std::uint32_t bit = 0;
  switch (column) {
    case 6:
      bit = kChangedLast;
      break;
    case 24:
      bit = kChangedCurrentVolume;
      break;
    case 25:
      bit = kChangedBid1;
      break;
    case 26:
      bit = kChangedAsk1;
      break;
    case 28:
      bit = kChangedBid1Volume;
      break;
    case 29:
      bit = kChangedAsk1Volume;
      break;
    case 7:
      bit = kChangedVolume;
      break;
    default:
      return false;
  }
  return (row.flags & bit) != 0 && IsRowFlashing(row);
}

void TReport::Timer1Timer() {
  if (Failed()) return;
  ++flashCounter_;
  if (flashCounter_ >= kFlashModulo) flashCounter_ = 0;
  PaintDirtyRows();
  const GridModel& g = grid_->model;
  const int last = std::min(g.TopRow() + g.VisibleRowCount(), g.RowCount() - 1);
  std::optional<CellCanvas> canvas;
  for (int r = g.TopRow(); r <= last && r - 1 < rowCount_; ++r) {
    ReportRow& row = rows_[r - 1];
    if (row.flags != 0 && !IsRowFlashing(row)) RepaintRowOn(canvas, r, false);
  }
}

// ---- tabs

std::string TReport::TabCaption(const BlockRecord& b) const {
  std::string name(b.name, strnlen(b.name, sizeof b.name));
  const std::string market = platform::GBK("市场");
  if (name.size() >= market.size() && name.compare(name.size() - market.size(), market.size(), market) == 0)
    name.erase(name.size() - market.size());
  return b.type == kBlockServer ? "^" + name : name;
}

int TReport::AddTab(int blockId) {
  const BlockRecord* b = Blocks() != nullptr ? Blocks()->FindBlockById(blockId) : nullptr;
  if (b == nullptr || tabCount_ >= kReportMaxTabs) return -1;
  tabBlocks_[tabCount_] = static_cast<std::uint16_t>(blockId);
  tabs_->Tabs.append(QString::fromStdString(platform::GbkToUtf8(TabCaption(*b))));
  return tabCount_++;
}

void TReport::BuildTabs() {
  tabCount_ = 0;
  tabs_->Tabs.clear();
  int kept = 0;
  const int count = std::clamp(m_Attr.blockCount, 0, kReportMaxTabs);
  for (int i = 0; i < count; ++i) {
    const int id = m_Attr.blocks[i];
    if (AddTab(id) < 0) continue;  // a block that no longer exists leaves the list
    m_Attr.blocks[kept++] = static_cast<uint16_t>(id);
  }
  for (int i = kept; i < kReportMaxTabs; ++i) m_Attr.blocks[i] = 0;
  m_Attr.blockCount = kept;
}

int TReport::HeadBlock(int blockId) {
  TBlockGroup* blocks = Blocks();
  while (blocks != nullptr && blockId > 0 && blockId < blocks->BlockCount() &&
         blocks->Block(blockId).type == kBlockServer)
    --blockId;
  return blockId;
}

bool TReport::ShowBlockTab(int blockId, bool dropTab, bool tellOrderPanel) {
  const BlockRecord* b = Blocks() != nullptr ? Blocks()->FindBlockById(blockId) : nullptr;
  if (Failed() || b == nullptr) return true;
  // A server group keeps one tab: a sub-block of a group already shown takes
  // that tab. Unselecting first shows the sub-block without the popup.
  const int head = HeadBlock(blockId);
  for (int i = 0; i < tabCount_; ++i) {
    if (HeadBlock(tabBlocks_[i]) != head) continue;
    if (blockId != head) {
      tabBlocks_[i] = static_cast<std::uint16_t>(blockId);
      m_Attr.blocks[i] = static_cast<std::uint16_t>(blockId);
      const std::string name(b->name, strnlen(b->name, sizeof b->name));
      tabs_->Tabs[i] = QString::fromStdString(platform::GbkToUtf8("^" + name));
      tabs_->SetTabIndex(-1);
    }
    tabs_->SetTabIndex(i);
    TabsChange(tellOrderPanel);
    return true;
  }
  if (tabCount_ >= kReportMaxTabs) {
    if (!dropTab) return false;
    --tabCount_;
    tabs_->Tabs.removeLast();
    m_Attr.blockCount = tabCount_;
    tabs_->SetTabIndex(-1);
    tabs_->SetTabIndex(0);
  }
  const int at = AddTab(blockId);
  m_Attr.blocks[at] = static_cast<uint16_t>(blockId);
  m_Attr.blockCount = tabCount_;
  tabs_->update();
  if (blockId != head) tabs_->SetTabIndex(-1);
  tabs_->SetTabIndex(at);
  TabsChange(tellOrderPanel);
  return true;
}

bool TReport::TabsChanging(int n, bool fromTabs) {
  if (n < 0) return true;
  TBlockGroup* blocks = Blocks();
  const BlockRecord* b = blocks != nullptr && n < tabCount_ ? blocks->FindBlockById(tabBlocks_[n]) : nullptr;
  if (b == nullptr || b->members == nullptr) return false;
  if (!fromTabs || b->groupIndex >= blocks->GroupCount()) return true;
  const BlockGroupRecord& group = blocks->Group(b->groupIndex);
  if (group.kind != kGroupServer || (tabs_->TabIndex() < 0 && b->type != kBlockSystem)) return true;
  // The group's sub-blocks, a new menu column every 16 items.
  HMENU menu = CreatePopupMenu();
  int items = 0;
  for (int i = 0; i < group.blockCount; ++i) {
    const int id = group.blockIds[i];
    const BlockRecord* sub = blocks->FindBlockById(id);
    if (sub == nullptr || sub->type != kBlockServer) continue;
    const UINT flags = MF_STRING | (id == static_cast<int>(m_Attr.currentBlock) ? MF_CHECKED : 0) |
                       (items > 0 && items % 16 == 0 ? MF_MENUBARBREAK : 0);
    AppendMenuA(menu, flags, static_cast<UINT_PTR>(id), std::string(sub->name, strnlen(sub->name, 16)).c_str());
    ++items;
  }
  RECT r{};
  tabs_->GetItemRect(n, &r);
  POINT at{r.left, r.top};
  ClientToScreen(tabs_->Handle(), &at);
  const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr));
  DestroyMenu(menu);
  const BlockRecord* pick = chosen >= 1 ? blocks->FindBlockById(chosen) : nullptr;
  if (pick == nullptr) return false;
  tabBlocks_[n] = static_cast<std::uint16_t>(chosen);
  m_Attr.blocks[n] = static_cast<std::uint16_t>(chosen);
  m_Attr.currentBlock = static_cast<std::uint32_t>(chosen);
  const std::string name(pick->name, strnlen(pick->name, sizeof pick->name));
  tabs_->Tabs[n] = QString::fromStdString(platform::GbkToUtf8("^" + name));
  return true;
}

void TReport::TabsLButtonDown(int index, int offset) {
  Activate();
  if (index == tabs_->TabIndex()) {
    // The current tab of a server group offers its sub-blocks again.
    if (TabsChanging(index, true)) TabsChange();
    return;
  }
  // Left of the drop-down mark a server group's tab shows its sub-block
  // directly; on the mark the popup opens.
  if (tabs_->Tabs[index].startsWith('^') && offset > 16) tabs_->SetTabIndex(-1);
  tabs_->SetTabIndex(index);
  TabsChange();
}

void TReport::TabsChange(bool tellOrderPanel) {
  if (Failed()) return;
  const int n = tabs_->TabIndex();
  if (n < 0 || n >= tabCount_) return;
  const BlockRecord* b = Blocks() != nullptr ? Blocks()->FindBlockById(tabBlocks_[n]) : nullptr;
  if (b == nullptr || b->members == nullptr) return;
  m_Attr.currentBlock = tabBlocks_[n];
  shownBlock_ = b;
  ++sortSequence_;
  shownTab_ = n;
  SetupColumns();
  FillRowsFromBlock();
  if (b->type < kBlockUser) HideHiddenRows();
  GridModel& g = grid_->model;
  g.SetRowCount(std::max(rowCount_ + 1, 2));
  g.SetLeftCol(g.FixedCols());
  g.SetTallRow(-1, g.DefaultRowHeight());
  const int k = std::max(0, FindRow(m_Attr.instrument));
  SelectRow(k + 1);
  const int v = g.VisibleRowCount();
  g.SetTopRow(rowCount_ > v ? std::clamp(k + 1 - v / 3, 1, std::max(1, rowCount_ - v + 1)) : 1);
  UpdateVScrollBar();
  UpdateHScrollBar();
  if (m_bAttached) {
    SortRows(tellOrderPanel ? 1 : 0);
    PostResubscribe();
  }
  grid_->PaintAll();
}

// ---- scroll bars and layout

void TReport::FormResize() {
  if (Failed()) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const int w = client.right, h = client.bottom;
  const int gridH = std::max(0, h - kToolPanelHeight);
  const int shownBefore = grid_->model.VisibleRowCount();
  // Whether the vertical bar shows depends on the grid's height only.
  layingOut_ = true;
  grid_->model.SetClientSize(w, gridH);
  UpdateVScrollState();
  const int gridW = std::max(0, w - (vbar_.visible ? kVBarWidth : 0));
  grid_->setGeometry(0, 0, gridW, gridH);
  grid_->model.SetClientSize(gridW, gridH);
  UpdateHScrollBar();
  const int tabsW = std::max(0, w - (hbar_.visible ? kHBarPanelWidth : 0));
  tabs_->setGeometry(0, gridH, tabsW, kToolPanelHeight);
  vbarRect_ = vbar_.visible ? RECT{gridW, 0, w, gridH} : RECT{};
  hbarRect_ = hbar_.visible ? RECT{tabsW, gridH, w, h} : RECT{};
  layingOut_ = false;
  grid_->PaintAll();
  InvalidateRect(Handle(), nullptr, FALSE);
  // Rows that came into view need their quotes: the frame subscribes what
  // the lists show, and would otherwise hear of them only at the next scroll.
  if (m_bAttached && grid_->model.VisibleRowCount() > shownBefore) PostResubscribe();
}

namespace {

constexpr int kArrow = 15;  // the arrow buttons at both ends of a bar

void FillBox(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The thumb's span along a bar of `length` pixels between its arrows.
void ThumbSpan(const ScrollBarState& s, int length, int* from, int* to) {
  const int track = std::max(1, length - 2 * kArrow);
  const int range = std::max(1, s.max - s.min + 1);
  const int size = std::clamp(track * s.page / range, 8, track);
  const int room = std::max(1, range - s.page);
  const int at = std::clamp(s.pos - s.min, 0, room) * (track - size) / room;
  *from = kArrow + at;
  *to = *from + size;
}

}  // namespace

void TReport::PaintPanels() {
  if (Failed()) return;
  HDC dc = GetDC(Handle());
  if (dc == nullptr) return;
  const COLORREF face = SchemeColor(17), thumb = SchemeColor(34), arrow = SchemeColor(22);
  if (vbar_.visible) {
    const RECT& r = vbarRect_;
    FillBox(dc, r, face);
    FillBox(dc, RECT{r.left, r.top, r.right, r.top + kArrow}, arrow);
    FillBox(dc, RECT{r.left, r.bottom - kArrow, r.right, r.bottom}, arrow);
    int from = 0, to = 0;
    ThumbSpan(vbar_, r.bottom - r.top, &from, &to);
    FillBox(dc, RECT{r.left + 2, r.top + from, r.right - 2, r.top + to}, thumb);
  }
  if (hbar_.visible) {
    const RECT& r = hbarRect_;
    FillBox(dc, r, face);
    FillBox(dc, RECT{r.left, r.top, r.left + kArrow, r.bottom}, arrow);
    FillBox(dc, RECT{r.right - kArrow, r.top, r.right, r.bottom}, arrow);
    int from = 0, to = 0;
    ThumbSpan(hbar_, r.right - r.left, &from, &to);
    FillBox(dc, RECT{r.left + from, r.top + 3, r.left + to, r.bottom - 3}, thumb);
  }
  ReleaseDC(Handle(), dc);
}

namespace {

// The scroll code of a press `at` pixels along a bar of `length` pixels.
int BarCode(const ScrollBarState& s, int at, int length) {
  if (at < kArrow) return 0;
  if (at >= length - kArrow) return 1;
  int from = 0, to = 0;
  ThumbSpan(s, length, &from, &to);
  return at < from ? 2 : at >= to ? 3 : -1;
}

}  // namespace

int TReport::ThumbDragPosition(int bar, int moved) const {
  const ScrollBarState& s = bar == 2 ? vbar_ : hbar_;
  const RECT& r = bar == 2 ? vbarRect_ : hbarRect_;
  const int length = bar == 2 ? r.bottom - r.top : r.right - r.left;
  int from = 0, to = 0;
  ThumbSpan(s, length, &from, &to);
  const int travel = std::max(1, length - 2 * kArrow - (to - from));
  const int room = std::max(0, s.max - s.min + 1 - s.page);
  const long long shift = static_cast<long long>(moved) * room / travel;
  return static_cast<int>(std::clamp<long long>(thumbStartPos_ + shift, s.min, s.min + room));
}

// The thumb's release settles the list on the row or column under it.
void TReport::EndThumbDrag() {
  const int bar = thumbBar_;
  thumbBar_ = 0;
  if (GetCapture() == Handle()) ReleaseCapture();
  int pos = bar == 2 ? vbar_.pos : hbar_.pos;
  if (bar == 2) {
    ScrollBar2Scroll(4, &pos);
  } else {
    ScrollBar1Scroll(4, &pos);
  }
  PaintPanels();
}

int TReport::ScrollCodeAt(int x, int y, int* bar) const {
  auto inside = [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  if (vbar_.visible && inside(vbarRect_)) {
    *bar = 2;
    return BarCode(vbar_, y - vbarRect_.top, vbarRect_.bottom - vbarRect_.top);
  }
  if (hbar_.visible && inside(hbarRect_)) {
    *bar = 1;
    return BarCode(hbar_, x - hbarRect_.left, hbarRect_.right - hbarRect_.left);
  }
  return -1;
}

void TReport::UpdateVScrollBar() {
  const bool wasVisible = vbar_.visible;
  UpdateVScrollState();
  // The bar's panel takes its width from the grid, or gives it back.
  if (vbar_.visible != wasVisible && !layingOut_) FormResize();
}

void TReport::UpdateVScrollState() {
  GridModel& g = grid_->model;
  const int h = g.DefaultRowHeight(), F = GridModel::kFixedRows;
  const int page = g.ClientHeight() - F * h;
  const float extra = h * (QuoteLists().selectedRowScale - 1);
  if (g.TopRow() > F) {
    const bool selectedVisible = g.Row() >= g.TopRow() && g.Row() < g.TopRow() + g.VisibleRowCount();
    const int visible = g.VisibleRowCount() * h + (selectedVisible ? static_cast<int>(extra) : 0);
    const int free = g.ClientHeight() - visible - F * h;
    if (free >= h) g.SetTopRow(std::max(F, g.TopRow() - free / h));
  }
  if (g.RowCount() - g.VisibleRowCount() != F && page > 0) {
    const float content = extra + static_cast<float>((g.RowCount() - F) * h);
    float whole = content;
    if (page < content) whole = static_cast<float>((page / h) * h);
    const float rest = whole == 0 ? page - h : page - whole;
    vbar_.visible = true;
    vbar_.min = 0;
    vbar_.max = static_cast<int>(content + rest - 1);
    vbar_.page = page;
    vbar_.pos = (g.TopRow() - F) * h;
  } else {
    vbar_.visible = false;
  }
}

void TReport::UpdateHScrollBar() {
  GridModel& g = grid_->model;
  const int fixed = g.FixedWidth(), page = g.ClientWidth() - fixed;
  auto visibleWidth = [&] {
    int w = 0;
    for (int c = g.LeftCol(); c < g.LeftCol() + g.VisibleColCount() && c < g.ColCount(); ++c) w += g.ColWidth(c);
    return w;
  };
  while (g.LeftCol() > g.FixedCols() && visibleWidth() + fixed + g.ColWidth(g.LeftCol() - 1) <= g.ClientWidth())
    g.SetLeftCol(g.LeftCol() - 1);
  if (g.ColCount() - g.VisibleColCount() != g.FixedCols() && page > 0) {
    int tail = 0;
    for (int c = g.ColCount() - 1; c >= g.FixedCols() && tail + g.ColWidth(c) <= page; --c) tail += g.ColWidth(c);
    const int extra = tail == 0 ? page - g.ColWidth(g.ColCount() - 1) : page - tail;
    int all = 0, left = 0;
    for (int c = g.FixedCols(); c < g.ColCount(); ++c) {
      all += g.ColWidth(c);
      if (c < g.LeftCol()) left += g.ColWidth(c);
    }
    hbar_.visible = true;
    hbar_.min = 0;
    hbar_.max = extra + all - 1;
    hbar_.page = page;
    hbar_.pos = left;
  } else {
    hbar_.visible = false;
  }
}

void TReport::ScrollBar1Scroll(int code, int* position) {
  GridModel& g = grid_->model;
  if (code > 5) return;
  const int oldLeft = g.LeftCol();
  if (code == 1 || code == 3) {
    if (g.LeftCol() + g.VisibleColCount() < g.ColCount()) g.SetLeftCol(g.LeftCol() + 1);
  } else if (code == 0 || code == 2) {
    if (g.LeftCol() > g.FixedCols()) g.SetLeftCol(g.LeftCol() - 1);
  } else {
    int run = 0, col = g.ColCount() - 1;
    for (int c = g.FixedCols(); c < g.ColCount(); ++c) {
      if (run + g.ColWidth(c) / 2 >= *position) {
        col = c;
        break;
      }
      run += g.ColWidth(c);
    }
    g.SetLeftCol(col);
  }
  if (code != 5) {
    int left = 0;
    for (int c = g.FixedCols(); c < g.LeftCol(); ++c) left += g.ColWidth(c);
    *position = left;
    hbar_.pos = left;
    SetFocus(grid_->Handle());
    Activate();
  }
  if (g.LeftCol() != oldLeft) {
    grid_->PaintAll();
    TopLeftChanged();
  }
}

void TReport::ScrollBar2Scroll(int code, int* position) {
  GridModel& g = grid_->model;
  if (code > 5) return;
  const int h = g.DefaultRowHeight(), v = g.VisibleRowCount(), oldTop = g.TopRow();
  switch (code) {
    case 0:
      if (g.TopRow() > 1) g.SetTopRow(g.TopRow() - 1);
      break;
    case 1:
      if (g.TopRow() + v < g.RowCount()) g.SetTopRow(g.TopRow() + 1);
      break;
    case 2:
      g.SetTopRow(std::max(1, g.TopRow() - v));
      break;
    case 3:
      g.SetTopRow(std::min(g.TopRow() + v, g.RowCount() - v));
      break;
    default:
      g.SetTopRow(std::min((*position + h / 2) / h + 1, g.RowCount() - 1));
      break;
  }
  if (code != 5) {
    *position = (g.TopRow() - 1) * h;
    vbar_.pos = *position;
    SetFocus(grid_->Handle());
    Activate();
  }
  if (g.TopRow() != oldTop) {
    grid_->PaintAll();
    TopLeftChanged();
  }
}
